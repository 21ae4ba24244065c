#pragma once
#include <string_view>

namespace zent {

struct PersistentFileSwitches {
    bool globalsOn = false;  // `globalon`: the globals are written to "gloval.sav"
    // The player's files were read in this start-up pass. Until then the engine holds blanks and
    // defaults where they belong, and writing them would put those over the player's files.
    bool loaded = false;
};

PersistentFileSwitches& PersistentFiles();

// A file the player keeps that could not be written, told as the engine tells it: the problem,
// and the file's name on the next line.
void ReportSaveProblem(const char* utf8Problem, std::string_view fileName);

// Writes every file that outlives a run: the read-text flags, the global variables, the
// settings and the name logs; returns once they are on disk. A file whose bytes it already
// holds is left as it is. A file that cannot be written is reported, once a run, and the others
// are still written. Before this pass has read them (an end in the definition block) nothing is
// written.
void SaveGlobalVariables();
// The same during play, as the waits' pass (platform::SetWaitPass: every turn of the message
// pump and every sleep, whoever waits), without waiting for the disk: only the files whose
// bytes changed, at most once a minute on the engine's clock and as soon as their minute is
// due, the first a second into play; a pass where nothing is due costs a look at the clock and
// at the writer's failures. Nothing is written inside a write, its own or the end's.
void SavePersistentFilesDuringPlay();

// Start-up, after the definition block: the global variables and the logs that are on. A
// damaged file is reported and not used; the others load all the same.
void LoadPersistentFiles();
// Start-up, just before the window is shown: the player's settings, the last of the files read;
// from here on they may be written.
void LoadSettingsFile();
// Start-up, before the definition block: what the pass is about to reset is not the player's
// until the files are read again.
void ForgetLoadedPersistentFiles();

}  // namespace zent
