/*
 * Turns a file request into one run of the kit's file panel and reports whether a path came back.
 * The panel is set up in full before it runs, and its selection is read straight after run
 * returns. The request record carries both input and output: types, title and start folder go in,
 * and the path is written to its return buffer.
 */
#include "OTLib/gui/NewMacFileSelector.h"

#include <cstring>

#include "OTLib/gui/VstFileSelect.h"
#include "vstgui/CFileExtension.h"
#include "vstgui/CNewFileSelector.h"

int NewMacFileSelector::run(VstFileSelect* request, const char* defaultSaveName, void*)
{
    if (!request)
        return 0;
    using VSTGUI::CNewFileSelector;
    // A command that is neither load nor save falls through to the directory style.
    const CNewFileSelector::Style style = request->command == VstFileSelect::kFileLoad ? CNewFileSelector::kSelectFile
                                          : request->command == VstFileSelect::kFileSave
                                              ? CNewFileSelector::kSelectSaveFile
                                              : CNewFileSelector::kSelectDirectory;
    CNewFileSelector* panel = CNewFileSelector::create(frame, style);
    for (VstInt32 i = 0; i < request->nbFileTypes && request->fileTypes; ++i) {
        const VstFileType& type = request->fileTypes[i];
        panel->addFileExtension(VSTGUI::CFileExtension(type.name, type.dosType));
    }
    if (request->initialPath)
        panel->setInitialDirectory(request->initialPath);
    panel->setDefaultSaveName(defaultSaveName ? defaultSaveName : "new file");
    panel->setTitle(request->title);
    panel->setAllowMultiFileSelection(false);
    panel->run(this);

    int result = 0;
    const char* chosen = panel->getNumSelectedFiles() > 0 ? panel->getSelectedFile(0) : nullptr;
    if (chosen && request->returnPath && request->sizeReturnPath > 0) {
        const size_t length = std::strlen(chosen);
        // A path that does not fit the return buffer is no choice, never a cut path.
        if (length + 1 <= static_cast<size_t>(request->sizeReturnPath)) {
            // The count includes the terminating zero, so a 9-character path needs a buffer of 10.
            std::memcpy(request->returnPath, chosen, length + 1);
            result = 1;
        }
    }
    panel->forget();
    return result;
}
