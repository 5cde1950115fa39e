/*
 * Keeps the window's single action record. ActionScope starts an action for a handler, or takes
 * one over, and ends it when the handler returns. The number is bumped on each start and each end,
 * so a handler returning from a nested wait can tell whether its action still stands. The helpers
 * tell which port the action serves, whether a logger transfer is running and whether a reply
 * closes it.
 */
#include "MainWindow.h"
#include "logging.h"
#include "ui_mainwindow.h"

#include <algorithm>

MainWindow::ActionScope::ActionScope(MainWindow &window, Doing what,
                                     std::initializer_list<Doing> takesOver)
    : w(window)
{
    Action &action = w.action;
    // A take-over keeps the record's port and number, so the earlier scope's stands() stays true
    // as well and either scope may end it.
    if (action.what != Doing::Nothing
        && std::find(takesOver.begin(), takesOver.end(), action.what) != takesOver.end()) {
        action.what = what;
        number = action.number;
        return;
    }
    if (action.what != Doing::Nothing) {
        qCDebug(lcWindow) << action_name(what) << "not started:" << action_name(action.what)
                          << "under way";
        return;
    }
    action.what = what;
    action.port = w.ui->portName_comboBox->currentText();
    // Zero means not started, so the pre-increment always gives a started scope a nonzero number;
    // for example, after three starts and three ends the number is 6, and the next start gets 7.
    number = ++action.number;
}

MainWindow::ActionScope::~ActionScope()
{
    if (!goesOn)
        end();
}

bool MainWindow::ActionScope::stands() const
{
    return started() && w.action.number == number;
}

void MainWindow::ActionScope::end()
{
    if (stands())
        w.action_ends();
}

void MainWindow::action_ends()
{
    if (!under_way())
        return;
    action.what = Doing::Nothing;
    action.port.clear();
    ++action.number;
}

QString MainWindow::action_port() const
{
    return under_way() ? action.port : ui->portName_comboBox->currentText();
}

bool MainWindow::transfer_under_way() const
{
    switch (action.what) {
    case Doing::DownloadAsked:
    case Doing::DownloadData:
    case Doing::Erasing:
    case Doing::Upgrading:
        return true;
    default:
        return false;
    }
}

bool MainWindow::ends_own_transfer(std::initializer_list<Doing> own, const char *reply)
{
    if (std::find(own.begin(), own.end(), action.what) != own.end()) {
        action_ends();
        return true;
    }
    // At rest nothing is ended, yet the reply is still handled as an end.
    if (!under_way())
        return true;
    qCDebug(lcWindow) << reply << "ends nothing:" << action_name(action.what) << "under way";
    return false;
}

bool MainWindow::awaiting_logger() const
{
    return work_state == QLatin1String("working") || transfer_under_way();
}

const char *MainWindow::action_name(Doing what)
{
    switch (what) {
    case Doing::Nothing:
        return "nothing";
    case Doing::CheckInfo:
        return "Check Info";
    case Doing::OpenPort:
        return "Open";
    case Doing::StopPort:
        return "Stop";
    case Doing::Download:
    case Doing::DownloadAsked:
    case Doing::DownloadData:
        return "Data Download";
    case Doing::ConnectReopen:
        return "the re-open for #connect";
    case Doing::Erase:
    case Doing::Erasing:
        return "Erase Memory";
    case Doing::EraseEnd:
        return "the end of the erase";
    case Doing::Upgrade:
    case Doing::Upgrading:
        return "Download Update";
    case Doing::TimeOut:
        return "the time-out";
    }
    return "?";
}
