#pragma once
// CFNotice: the system notices (note-level boxes and OK/Cancel alerts) of the desktop.
// Every notice goes to one replaceable sink. The default sink has no display: it writes the
// title and text to stderr and answers OK. Tests install a sink that records and scripts.

#include <functional>
#include <string>

enum class CFNoticeAnswer
{
    OK,
    Cancel
};

struct CFNoticeRequest
{
    std::string title;
    std::string text;
    bool withCancel = false; // an alert with "OK" (default) and "Cancel"; otherwise "OK" only
};

class CFNotice
{
public:
    using Sink = std::function<CFNoticeAnswer(const CFNoticeRequest&)>;

    // Installs the sink every later notice goes to; an empty sink restores the default.
    static void setSink(Sink sink);

    // A note-level notice with the single button "OK"; returns when it was answered.
    static void displayNotice(const char* title, const char* text);
    // An alert with "OK" (default) and "Cancel"; waits for the answer.
    static CFNoticeAnswer displayAlert(const char* title, const char* text);

    // The default sink: title and text on stderr, answer OK.
    static CFNoticeAnswer writeToStderr(const CFNoticeRequest& request);

private:
    static CFNoticeAnswer deliver(const CFNoticeRequest& request);
};
