// sonabar-help: shows the player's help file.
//
//   sonabar-help [--contents | --context NUMBER] [FILE]
//
// FILE defaults to Sonabar.HLP.  A viewer already open for this user shows
// the topic instead, and this start ends at once.
#include "helpviewer/instance.h"
#include "helpviewer/viewer.h"

#include "platform/kernel/kernel.h"
#include "platform/kernel/session_bus.h"
#include "platform/user/lazy_icon.h"
#include "platform/user/toolkit_language.h"

#include <QApplication>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace
{

bool ParseArguments(int argc, char **argv, help::Request &request)
{
    request.file = "Sonabar.HLP";
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--contents") == 0) {
            request.context = false;
        } else if (std::strcmp(arg, "--context") == 0 && i + 1 < argc) {
            const char *number = argv[++i];
            const char *end = number + std::strlen(number);
            const auto [stop, ec] = std::from_chars(number, end, request.number);
            if (ec != std::errc() || stop != end)
                return false;
            request.context = true;
        } else if (arg[0] != '-' && !haveFile) {
            request.file = arg;
            haveFile = true;
        } else {
            return false;
        }
    }
    return !request.file.empty();
}

} // namespace

int main(int argc, char **argv)
{
    help::Request request;
    if (!ParseArguments(argc, argv, request)) {
        std::fprintf(stderr, "usage: sonabar-help [--contents | --context NUMBER] [FILE]\n");
        return 2;
    }

    const std::string socket = help::ViewerSocketPath();
    help::StartLock lock(socket);
    if (help::SendToRunningViewer(socket, request))
        return 0;

    kernel::ForbidSessionBusAutolaunch();
    QApplication app(argc, argv);
    user::SpeakTheUsersLanguage();
    QApplication::setApplicationName("sonabar-help");
    QApplication::setDesktopFileName("sonabar-help");
    // The search box's clear button would load every image plugin.
    user::UsePluginFreeStyle();
    help::ViewerServer server;
    server.Listen(socket); // without it this viewer still shows its topic
    lock.Release();        // later starts may now find this viewer

    help::Viewer viewer(GetModuleDirectory(), GetWindowsDirectory());
    QObject::connect(&server, &help::ViewerServer::requested, &viewer, &help::Viewer::Handle);
    viewer.Handle(request);
    return app.exec();
}
