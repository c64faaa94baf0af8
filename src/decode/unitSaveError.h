#pragma once
// The report of an attachment that could not be saved while an article is
// parsed: "When saving a <kind> attachment: '<message>'" in an "Error" box.
// The parse goes on.

#include <string>

void ShowSaveError(const std::string& kind, const std::string& message);
