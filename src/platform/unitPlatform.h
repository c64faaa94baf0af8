#pragma once
// The seam between core code and the desktop it runs on. Core code reaches
// the UI thread, message boxes, locale formats, the trash and the shell only
// through the one cPlatform set at start-up; the Qt program, tidora-cli and
// the tests each bring their own.

#include <functional>
#include <string>

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel };
enum class MsgAnswer { OK, Cancel, Yes, No };

// Date and time patterns use the letters d dd ddd dddd M MM MMM MMMM yy yyyy
// h hh H HH m mm s ss AP; separators are single characters.
struct cLocaleFormats {
    std::string ShortDateFormat = "M/d/yyyy";
    std::string LongDateFormat = "dddd, MMMM d, yyyy";
    std::string ShortTimeFormat = "h:mm AP";
    std::string LongTimeFormat = "h:mm:ss AP";
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
};

class cPlatform {
public:
    virtual ~cPlatform() = default;
    // Runs fn on the UI thread and waits for it; runs it at once when
    // already there.
    virtual void RunOnUiThread(const std::function<void()>& fn) = 0;
    virtual MsgAnswer ShowMessage(const std::string& text, const std::string& caption,
                                  MsgIcon icon, MsgButtons buttons) = 0;
    virtual cLocaleFormats Locale() const = 0;
    // Local time minus UTC, in minutes, now.
    virtual int LocalUtcOffsetMinutes() const = 0;
    // False when the desktop has no trash or the move failed; nothing is
    // deleted in that case.
    virtual bool MoveToRecycleBin(const std::string& path) = 0;
    virtual bool OpenWithShell(const std::string& target) = 0;
};

// The platform set at start-up. Using it before SetPlatform is a programming
// error and aborts.
cPlatform& Platform();
void SetPlatform(cPlatform* platform);

// The standard report of a caught failure: In <operation> (): '<message>'
// with single quotes inside the message doubled.
std::string FailureReport(const std::string& operation, const std::string& message);

// Shows a failure report outside a task: a modal "Error" box with an OK
// button, from the UI thread.
void ShowFailure(const std::string& operation, const std::string& message);
