#include "corefoundation/CFNotice.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "corefoundation/CFPrintableText.h"
#include "corefoundation/CFSpawn.h"

namespace {

// Never destroyed: a helper program's watcher thread may tell of its end while the process exits.
std::mutex& sinkMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

CFNotice::Sink& currentSink()
{
    static CFNotice::Sink* sink = new CFNotice::Sink;
    return *sink;
}

std::string& title()
{
    static std::string* text = new std::string;
    return *text;
}

// The dialog program's command line for a box: the text is shown as it is (no markup), so that
// "&" or "<" in a path or link reaches the user intact.
std::vector<std::string> boxArguments(const std::string& program, unsigned long window,
                                      const CFNoticeRequest& request)
{
    std::vector<std::string> args{program, request.withCancel ? "--question" : "--info",
                                  "--title=" + request.title, "--text=" + request.text, "--no-markup",
                                  "--ok-label=OK"};
    if (request.withCancel)
        args.push_back("--cancel-label=Cancel");
    if (window != 0)
        args.push_back("--attach=" + std::to_string(window));
    return args;
}

// The notes' boxes: one on the screen at a time (a second would stand exactly on the first and
// hide it), the others waiting their turn in order; a note on the screen or waiting is not shown
// again. Never destroyed: a box's watcher thread may show the next while the process exits.
struct NoteBoxes
{
    struct Note
    {
        std::string key; // title and text
        std::vector<std::string> arguments;
    };
    std::mutex mutex;
    bool open = false;    // boxes may be shown (a box sink stands); false once they were ended
    pid_t showing = 0;    // the box on the screen, 0 when none
    std::string showingKey;
    std::deque<Note> waiting;
};

NoteBoxes& noteBoxes()
{
    static NoteBoxes* boxes = new NoteBoxes;
    return *boxes;
}

void showNextNote(NoteBoxes& boxes);

// Called with the mutex held. A box that cannot be shown is left out (its line is on the terminal).
void showNote(NoteBoxes& boxes, NoteBoxes::Note note)
{
    pid_t pid = 0;
    if (CFSpawn::startDialog(note.arguments, pid) != 0)
        return;
    boxes.showing = pid;
    boxes.showingKey = std::move(note.key);
    CFSpawn::reapInBackground(pid, [&boxes, pid](int) {
        std::lock_guard<std::mutex> lock(boxes.mutex);
        if (boxes.showing != pid)
            return;
        boxes.showing = 0;
        boxes.showingKey.clear();
        showNextNote(boxes);
    });
}

void showNextNote(NoteBoxes& boxes)
{
    while (boxes.open && boxes.showing == 0 && !boxes.waiting.empty()) {
        NoteBoxes::Note next = std::move(boxes.waiting.front());
        boxes.waiting.pop_front();
        showNote(boxes, std::move(next));
    }
}

void addNote(NoteBoxes::Note note)
{
    NoteBoxes& boxes = noteBoxes();
    std::lock_guard<std::mutex> lock(boxes.mutex);
    if (!boxes.open || (boxes.showing != 0 && boxes.showingKey == note.key))
        return;
    for (const NoteBoxes::Note& waiting : boxes.waiting)
        if (waiting.key == note.key)
            return;
    boxes.waiting.push_back(std::move(note));
    showNextNote(boxes);
}

} // namespace

void CFNotice::setSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    currentSink() = std::move(sink);
}

CFNoticeAnswer CFNotice::writeToStderr(const CFNoticeRequest& request)
{
    // One call per notice so that notices of several threads do not interleave.
    if (!request.lineWritten)
        std::fprintf(stderr, "[%s] %s\n", request.title.c_str(), request.text.c_str());
    return CFNoticeAnswer::OK;
}

CFNoticeAnswer CFNotice::deliver(const CFNoticeRequest& given)
{
    // A notice is one line on the terminal, whose line break is the sink's: whatever the text
    // holds (names of presets, banks, maps and folders among the words) has every control byte
    // escaped, line breaks included, so that no name drives the terminal or begins a line of its
    // own. The box and any other sink are given the same text.
    CFNoticeRequest request = given;
    request.title = CFPrintableText(given.title);
    request.text = CFPrintableText(given.text);
    Sink sink;
    {
        // The sink is called outside the lock: a sink may take its time or show a notice itself.
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = currentSink();
    }
    if (!sink)
        return writeToStderr(request);
    return sink(request);
}

void CFNotice::displayNotice(const char* title, const char* text)
{
    CFNoticeRequest request;
    request.title = title ? title : "";
    request.text = text ? text : "";
    request.withCancel = false;
    deliver(request);
}

CFNoticeAnswer CFNotice::displayAlert(const char* title, const char* text)
{
    CFNoticeRequest request;
    request.title = title ? title : "";
    request.text = text ? text : "";
    request.withCancel = true;
    return deliver(request);
}

void CFNotice::displayAgain(const CFNoticeRequest& request)
{
    CFNoticeRequest again = request;
    again.withCancel = false;
    again.lineWritten = true;
    deliver(again);
}

void CFNotice::setApplicationTitle(const std::string& text)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    title() = text;
}

std::string CFNotice::applicationTitle()
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    return title();
}

void CFNotice::tell(const std::string& text)
{
    displayNotice(applicationTitle().c_str(), text.c_str());
}

CFNotice::Sink CFNotice::boxSink(const std::string& program, unsigned long window)
{
    {
        std::lock_guard<std::mutex> lock(noteBoxes().mutex);
        noteBoxes().open = true;
    }
    return [program, window](const CFNoticeRequest& request) {
        writeToStderr(request);
        if (!request.withCancel) {
            addNote({request.title + "\n" + request.text, boxArguments(program, window, request)});
            return CFNoticeAnswer::OK;
        }
        // Only "OK" (exit status 0) is a yes. The dialog program ends with 1 for "Cancel" and for
        // a box closed without a button; one that times out, fails or is killed was not answered
        // OK either, and a question given up (the program stops, its window goes) is cancelled
        // too. A box that cannot be shown at all answers OK, as a notice that cannot be formed.
        std::string answer;
        int status = 0;
        const int result = CFSpawn::runDialog(boxArguments(program, window, request), answer, status);
        if (result == ECANCELED)
            return CFNoticeAnswer::Cancel;
        if (result != 0)
            return CFNoticeAnswer::OK;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CFNoticeAnswer::OK : CFNoticeAnswer::Cancel;
    };
}

void CFNotice::endBoxes()
{
    NoteBoxes& boxes = noteBoxes();
    std::lock_guard<std::mutex> lock(boxes.mutex);
    boxes.open = false;
    boxes.waiting.clear();
    CFSpawn::endDialogs();
}
