#pragma once
// TfrmDownloadBrowser, the downloads browser: the downloads folder as a
// list with icons, sizes, types and dates, where the user opens (Enter,
// double click), renames (F2), deletes (Delete, to the desktop trash),
// refreshes (F5) and selects all (Ctrl+A). Closing only hides it; the main
// window keeps it until the program ends and follows whether it is shown.

#include <QWidget>

#include <string>

class QLabel;
class QStatusBar;
class TFileListView;

class TfrmDownloadBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDownloadBrowser(QWidget* parent = nullptr);

    // Files landed in the downloads folder: the list is filled again and the
    // new ones are selected, the newest of them focused.
    void DownloadsChanged();
    // Fills the list again and selects the entry of that name.
    void ShowFile(const std::string& name);
    TFileListView* FileList() const { return lstFiles; }

signals:
    // The window was shown (true) or hidden or closed (false) by the program
    // or the user, not by minimising it.
    void VisibilityChanged(bool visible);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void CreateControls();
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void lstFilesDblClick();
    void lstFilesEdited(const std::string& oldName, const QString& newText);
    void DeleteSelected();
    void UpdateStatusBar();
    // The rows selected, as names (rows move when the list reloads).
    std::vector<std::string> SelectedNames() const;
    void SelectNames(const std::vector<std::string>& names, const std::string& focused);

    QLabel* lblBrowsedFolder = nullptr;
    TFileListView* lstFiles = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel = nullptr;
};

// Opens one downloaded file by its type: pictures in the picture viewer,
// text files in the text viewer, anything else with the system (after
// asking when it would run).
void OpenDownloadedFile(const std::string& path);
