#pragma once
// The commands of plexima-host; each takes the arguments after its name and returns the exit
// status.

#include <functional>
#include <string>

namespace host {

class HostSession;

int runRender(int argc, char** argv);
int runDescribe(int argc, char** argv);
int runValidate(int argc, char** argv);
int runInfo(int argc, char** argv);
int runEdit(int argc, char** argv);
int runContentFolders(int argc, char** argv);

// One validation case: its name and a body that answers whether it passed (with the reason).
using EditorCheck = std::function<void(const std::string& name, const std::function<bool(std::string&)>& body)>;
// The editor cases of validate, each run through check.
void validateEditor(HostSession& session, const EditorCheck& check);

}  // namespace host
