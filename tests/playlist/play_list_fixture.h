// The main window with a planned answer for each dialog and box it shows,
// and a record of the help requests.
#pragma once

#include "app_fixture.h"

#include "platform/commdlg/commdlg.h"
#include "platform/commdlg/testing.h"
#include "platform/help/testing.h"
#include "playlist/play_list_dialog.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace ct = commdlg;

class PlayListTest : public AppTest
{
protected:
    using Step = std::function<void(const ModalEvent &)>;

    void SetUp() override
    {
        AppTest::SetUp();
        SetModalHook([this](const ModalEvent &e) {
            shown.push_back(e.text);
            if (steps.empty()) {
                testsupport::UnexpectedModal(e);
                return;
            }
            Step step = steps.front();
            steps.pop_front();
            step(e);
        });
        RecordWinHelpCallsForTest(&helpCalls);
        static const DialogTemplate laterTemplate{"LATER", "", nullptr, nullptr,  0,
                                                  0,       10, 10,      WS_POPUP, {}};
        later = CreateDialogIndirect(&laterTemplate, 0,
                                     [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                         if (m == WM_USER + 9 && !pending.empty()) {
                                             auto fn = pending.front();
                                             pending.pop_front();
                                             fn();
                                         }
                                         return DefDlgProc(h, m, w, l);
                                     });
    }

    void TearDown() override
    {
        RecordWinHelpCallsForTest(nullptr);
        EXPECT_TRUE(steps.empty()) << steps.size() << " planned steps left";
        AppTest::TearDown();
        DestroyWindow(later);
    }

    // Each dialog or box shown takes the next step.
    void Plan(std::vector<Step> planned) { steps.assign(planned.begin(), planned.end()); }
    // Runs fn from the message loop that runs next (inside a modal loop, too).
    void Later(std::function<void()> fn)
    {
        pending.push_back(std::move(fn));
        PostMessage(later, WM_USER + 9, 0, 0);
    }

    // Steps for a file dialog: type a name and press OK, or press Cancel.
    static Step TypeAndOk(std::string name)
    {
        return [name](const ModalEvent &e) {
            ASSERT_TRUE(ct::IsFileDialog(e.hwnd)) << e.text;
            ASSERT_TRUE(ct::TypeName(e.hwnd, name));
            ASSERT_TRUE(ct::Press(e.hwnd, IDOK));
        };
    }
    static Step PressIn(int id)
    {
        return [id](const ModalEvent &e) {
            if (ct::IsFileDialog(e.hwnd))
                ASSERT_TRUE(ct::Press(e.hwnd, id)) << e.text;
            else
                ASSERT_TRUE(PressButton(e.hwnd, id)) << e.text;
        };
    }

    std::vector<std::string> ListEntries(TListBox *box) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < box->GetCount(); ++i) {
            char text[PATHBUFSIZE];
            box->GetString(text, i, MAXPATHLEN);
            out.emplace_back(text);
        }
        return out;
    }

    std::vector<std::string> Played()
    {
        std::vector<std::string> out;
        for (const std::string &e : TakeLog())
            if (e.rfind("beep", 0) != 0)
                out.push_back(e);
        return out;
    }

    // A folder in dir, itself a valid path, in which a name of NAME_MAX bytes
    // makes a path longer than a path buffer holds.
    std::string FolderNearPathMax() const
    {
        std::string deep = dir.path();
        while (deep.size() + 1 + NAME_MAX < static_cast<std::size_t>(PATHBUFSIZE)) {
            deep += "/" + std::string(200, 'd');
            EXPECT_EQ(mkdir(deep.c_str(), 0700), 0) << deep.size();
        }
        return deep;
    }

    std::string ListFile(const std::string &name, const std::string &bytes)
    {
        testsupport::WriteFile(dir.file(name), bytes);
        return dir.file(name);
    }

    std::deque<Step> steps;
    std::deque<std::function<void()>> pending;
    std::vector<std::string> shown;
    std::vector<WinHelpCall> helpCalls;

    // The contexts of the help shown so far, each a context of the help file.
    std::vector<DWORD> HelpContexts() const
    {
        std::vector<DWORD> contexts;
        for (const WinHelpCall &call : helpCalls) {
            EXPECT_EQ(call.file, "Sonabar.HLP");
            EXPECT_EQ(call.command, HELP_CONTEXT);
            contexts.push_back(call.data);
        }
        return contexts;
    }
    HWND later = 0;
};
