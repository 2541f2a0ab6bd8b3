// The file dialog object, for COMMDLG's own files: commdlg.cpp runs it, and
// the tests' drivers (testing.cpp) act on it as a user would.
#pragma once

#include "platform/commdlg/commdlg.h"

#include <QFileDialog>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

namespace commdlg
{

struct FilterPair {
    std::string description;
    std::string patterns; // ";" between them
};

class KindIcons;

// Leaves out the files the user may not run while `active` says so; folders
// always stay, to browse through.
class ProgramsOnly : public QSortFilterProxyModel
{
public:
    ProgramsOnly(std::function<bool()> active, QObject *parent);
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;
    void Refilter();

private:
    std::function<bool()> active_;
};

class FileDialog : public QFileDialog
{
public:
    // The icons must outlive the dialog: its model's reader asks for them
    // until the dialog is gone.
    FileDialog(OPENFILENAME *ofn, bool save, const QString &folder, KindIcons *icons);

    void FitDetailColumns();
    void AddHelpButton();
    // 0-based index of the chosen pair.
    int ChosenIndex() const;
    std::string ChosenDescription() const;
    QLineEdit *NameBox() const;
    // Forgets what is picked in the list, so the name box alone names the file.
    void ClearListChoice();
    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam);
    int Ask(const QString &text, UINT style);
    void TryAccept();

    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void accept() override;
    void reject() override;

    OPENFILENAME *Ofn;
    bool Save;
    HWND Handle = 0;
    std::vector<FilterPair> Pairs;
    QStringList Filters;
    QPushButton *HelpButton = nullptr;
    ProgramsOnly *Programs = nullptr; // with a "Programs" pair only
    QSet<QString> Loaded;
    QString ChosenDir;
    bool Done = false;
    bool Accepted = false;
    DWORD Error = 0;

private:
    int listWidth_ = 0; // the width the list needs, until the dialog is first shown
};

// The file dialog of that handle while it is open; else null.
FileDialog *FindFileDialog(HWND dialog);

} // namespace commdlg
