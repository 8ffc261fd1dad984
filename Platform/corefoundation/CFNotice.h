#pragma once
// CFNotice: the system notices (note-level boxes and OK/Cancel alerts) of the desktop.
// Every notice goes to one replaceable sink. The default sink has no display: it writes the
// title and text to stderr and answers OK. While a program has a window it installs the box
// sink, which shows each notice in a box of the desktop's dialog program as well. Tests install
// a sink that records and scripts. Every sink is given the title and text with their control
// bytes escaped (see CFPrintableText): a notice is one line, and no name in it reaches a
// terminal raw.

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
    bool lineWritten = false; // its line is on stderr already: a sink shows no more than its box
};

class CFNotice
{
public:
    using Sink = std::function<CFNoticeAnswer(const CFNoticeRequest&)>;

    // Installs the sink every later notice goes to; an empty sink restores the default.
    static void setSink(Sink sink);

    // A note-level notice with the single button "OK".
    static void displayNotice(const char* title, const char* text);
    // An alert with "OK" (default) and "Cancel"; waits for the answer.
    static CFNoticeAnswer displayAlert(const char* title, const char* text);
    // A note given before a box could show it (its line went to stderr then), given again to
    // the sink now: a box where there is one, without a second line.
    static void displayAgain(const CFNoticeRequest& request);

    // The application's name, which titles the notices of the platform layer; set by the
    // program above it.
    static void setApplicationTitle(const std::string& title);
    static std::string applicationTitle();
    // A note-level notice titled with the application's name.
    static void tell(const std::string& text);

    // The default sink: title and text on stderr (unless written already), answer OK.
    static CFNoticeAnswer writeToStderr(const CFNoticeRequest& request);

    // A sink that keeps the stderr line and also shows the notice in a box of the dialog program
    // (zenity's command line), started with an argument vector. A note-level notice is not waited
    // for: its box stays up while the program goes on. The notes' boxes come one at a time, in
    // order, and a note already on the screen or waiting its turn is not shown twice. An alert
    // waits for the user's button (as a dialog of CFSpawn: the thread's dialog wait runs
    // meanwhile); only the "OK" button is OK (a box that ends otherwise, given up or killed, is
    // Cancel), and when its box cannot be shown at all the answer is OK. A window id other than 0
    // puts the box over that X11 window.
    static Sink boxSink(const std::string& program = "zenity", unsigned long window = 0);
    // The window's end: no box is shown any more, the waiting notes are dropped and every open
    // dialog (boxes, questions, file choosers) is ended. A later boxSink shows boxes again.
    static void endBoxes();

private:
    static CFNoticeAnswer deliver(const CFNoticeRequest& given);
};
