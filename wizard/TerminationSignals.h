#pragma once
// Turns SIGTERM, SIGINT and SIGHUP (a logout, Ctrl-C in the terminal that
// started the wizard) into a normal close of the window, so that the
// settings are saved and the private work folder is removed as on Exit.

#include <QObject>
#include <functional>

namespace glimmer::wizard {

// Installs the handlers; onSignal runs on the GUI thread for each signal.
// A second signal while the first is being handled ends the program at once.
void CloseOnTerminationSignals(QObject* owner, std::function<void()> onSignal);

}  // namespace glimmer::wizard
