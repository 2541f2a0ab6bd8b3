// An icon over the program's embedded pictures that decodes each size only
// when it is first drawn, naming its format so that no image plugin is probed.
#pragma once

#include "platform/user/user.h"

#include <QIcon>

#include <vector>

namespace user
{

QIcon LazyIcon(const std::vector<IconImage> &images);

// Puts a style in place whose icons for the window's own parts, the file
// dialogs' and a line edit's clear button load no image plugin (the
// application's style, otherwise unchanged).
void UsePluginFreeStyle();

} // namespace user
