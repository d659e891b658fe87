// The file dialog of job files and the title-file name prompt.
#pragma once
#include <stddef.h>
#include "classlib.h"

// The common file dialog of job files: filter "Velmora (*.VLM)", default extension
// "VLM", no owner window. In delete mode its title and its OK button read "Delete".
// A confirmed name is completed to a ".vlm" name (JobDialogCompleteName) in the
// dialog's own file-name field before the dialog takes it.
class CJobFileDialog : public CFileDialog {
public:
    CJobFileDialog(BOOL open, BOOL deleteMode);
    void OnInitDone() override;
    BOOL OnFileNameOK() override;

private:
    BOOL m_deleteMode;
    CString m_title;
};

// The job file dialog in open (open TRUE), save or delete mode: TRUE when the
// operator chose OK, with the full path and the file name in the buffers.
BOOL PromptJobFileName(BOOL open, char* path, size_t pathSize, char* title, size_t titleSize, BOOL deleteMode);
// The title file to export to (260 bytes): TRUE with the chosen ".qcg" path, FALSE
// with "0.QCG" when cancelled. An existing file of the name is left as it is (the
// export replaces it only with a complete new one).
BOOL PromptQcgFileName(char* path);
