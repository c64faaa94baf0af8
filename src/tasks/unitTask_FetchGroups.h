#pragma once
// cTask_FetchGroups: downloads the names of all the server's groups into
// the account's "Groups.txt", one per line in the server's order, replacing
// the whole file. A failed LIST leaves the old file as it was.

#include "model/unitStringList.h"
#include "tasks/unitTask.h"

class cTask_FetchGroups : public cTask {
public:
    void AttachEvents() override;
    bool BeginOperations() override;
    std::string GetDescription() const override { return "Fetch groups"; }
    std::string RowDescription() const override { return "Fetch groups: " + ServerName; }

protected:
    void ShowProgress(int64_t value) override;

private:
    void FetchAndSave();
    bool SaveGroupsList(const cStringList& groups);
};
