#pragma once
// A fresh data directory for one test: a temporary folder made the
// program's data directory, its sub-folders, and its options file open.
// Remove closes the options file before the folder goes.

#include "config/unitOptionKeys.h"
#include "model/unitAppPaths.h"
#include "store/unitInterfaceUtils.h"

#include <QTemporaryDir>

#include <memory>

class cTestDataDir {
public:
    // False when no temporary folder could be made; nothing is set up then.
    bool Create()
    {
        Dir = std::make_unique<QTemporaryDir>();
        if (!Dir->isValid()) return false;
        SetAppPaths(Dir->path().toStdString());
        CreateDataDirectories(AppPaths());
        OpenOptionsFile(AppPaths().OptionsFile);
        return true;
    }
    void Remove()
    {
        CloseOptionsFile();
        Dir.reset();
    }
    QString Path() const { return Dir->path(); }

private:
    std::unique_ptr<QTemporaryDir> Dir;
};
