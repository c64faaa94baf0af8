#pragma once
// While it lives, every file name question of a window is answered with
// `path` (empty: cancelled) and the question is kept for the test to check.

#include "uikit/unitFileDialogs.h"

class cScopedFileNameAnswer {
public:
    explicit cScopedFileNameAnswer(QString path, cFileQuestion* asked = nullptr)
    {
        SetFileNameAnswerer([path, asked](const cFileQuestion& question) {
            if (asked) *asked = question;
            return path;
        });
    }
    ~cScopedFileNameAnswer() { SetFileNameAnswerer({}); }
    cScopedFileNameAnswer(const cScopedFileNameAnswer&) = delete;
    cScopedFileNameAnswer& operator=(const cScopedFileNameAnswer&) = delete;
};
