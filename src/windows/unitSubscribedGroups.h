#pragma once
// TfrmSubscribedGroups: the user picks newsgroups of an account from its
// groups list. The page "All groups" lists every group (or those the quick
// search found), marking the chosen ones; the page "Selected" lists the
// chosen names. A double click chooses a group or gives it up. The dialog
// changes nothing on disk: its callers (unitManageSubscriptions) do.

#include "model/unitStringList.h"
#include "store/unitGroupFilter.h"
#include "windows/unitSubscribedGroupsList.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

class TfrmSubscribedGroups : public QDialog {
    Q_OBJECT
public:
    // Opens on the page "All groups", at the size kept in the options file.
    explicit TfrmSubscribedGroups(QWidget* parent = nullptr);

    void SetHeading(const QString& heading);
    // The groups of "All groups", in the order of the list.
    void SetGroups(cGroupNames groups);
    // The names "Selected" starts with.
    void SetChosen(const cStringList& names);
    // The names of "Selected", in their order.
    const cStringList& Chosen() const { return ChosenGroups.Names(); }

public slots:
    void done(int result) override;

private:
    QWidget* AllGroupsPage();
    QWidget* SelectedPage();
    QLayout* Buttons();
    void FormKeyDown();
    void edtSearchChange();
    void tmrSearchUpdateTimer();
    void lstAllGroupsDblClick();
    void lstSubscribedGroupsDblClick();
    // Chooses the group or gives it up; a name that cannot be a group's
    // is refused with a message.
    void ToggleChosen(const std::string& name);

    cChosenGroups ChosenGroups;
    cGroupListModel* AllGroups = nullptr;
    QLabel* lblHeading = nullptr;
    QTabWidget* pgsPages = nullptr;
    QWidget* tabAllGroups = nullptr;
    QWidget* tabSelected = nullptr;
    QLineEdit* edtSearch = nullptr;
    QListView* lstAllGroups = nullptr;
    QListWidget* lstSubscribedGroups = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer tmrSearchUpdate;
};
