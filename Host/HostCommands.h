#pragma once
// The commands of plexima-host; each takes the arguments after its name and returns the exit
// status.

namespace host {

int runRender(int argc, char** argv);
int runDescribe(int argc, char** argv);
int runValidate(int argc, char** argv);
int runInfo(int argc, char** argv);
int runEdit(int argc, char** argv);

}  // namespace host
