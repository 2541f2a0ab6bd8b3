// The toolkit in the user's language: once the toolkit has set the process's
// locale from the environment, its own texts (the boxes' buttons, the file
// dialog's) come from its translations for that language, and numbers are
// read and written as in C again, as files, MCI strings and peers expect them.
// The window side and the help viewer call it once their application is made.
#pragma once

namespace user
{

void SpeakTheUsersLanguage();

} // namespace user
