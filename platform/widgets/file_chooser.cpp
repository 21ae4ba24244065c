/*
 * Runs a modal dialog in which the player picks files or a folder, and returns the pick as code
 * page 932 text. Run enters a start folder, fills the name field and blocks; meanwhile changes
 * reach OnChange, which browses, and commands reach OnCommand, which accepts or cancels. OK reads
 * the name field, not the lists: choosing files merely rewrites that field. LocateTyped resolves
 * the text against the folder shown, and a pick that passes the checks ends in Finish, which alone
 * stores a result. The current folder is held as a UTF-8 disk path, item names as code page 932.
 */
#include "platform/widgets/file_chooser.h"

#include <filesystem>
#include <system_error>

#include "platform/system/codepage.h"
#include "platform/system/files.h"
#include "platform/widgets/dialog.h"
#include "platform/widgets/file_chooser_names.h"
#include "platform/window/message_box.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace file_chooser_id;

constexpr int kPlaceLabel = 1091;
constexpr int kNameLabel = 1090;
constexpr int kFilterLabel = 1089;

struct ChooserLayout {
    int width;
    int height;
    PixelRect place;
    PixelRect folders;
    PixelRect files;
    PixelRect nameLabel;
    PixelRect name;
    PixelRect filterLabel;
    PixelRect filter;
    PixelRect ok;
    PixelRect cancel;
};

constexpr ChooserLayout kFileLayout{460, 300, {8, 6, 444, 30}, {8, 40, 160, 170}, {176, 40, 276, 170},
                                    {8, 222, 100, 16}, {110, 220, 250, 20}, {8, 248, 100, 16},
                                    {110, 246, 250, 20}, {368, 220, 84, 22}, {368, 246, 84, 22}};
// The empty rectangles belong to the file list and the filter, which AddControls does not create
// in folder mode.
constexpr ChooserLayout kFolderLayout{360, 300, {8, 6, 344, 30}, {8, 40, 344, 170}, {}, {8, 222, 90, 16},
                                      {100, 220, 252, 20}, {}, {}, {180, 270, 84, 22}, {268, 270, 84, 22}};

std::string Sj(const char* utf8) { return Utf8ToCp932(utf8); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Where the last component of a code page 932 path starts: after its last '/' or '\'; a
// trail byte that happens to be '\' separates nothing.
size_t LeafStart(std::string_view cp932Path) {
    size_t start = 0;
    for (size_t i = 0; i < cp932Path.size(); ++i) {
        if (IsSjisLeadByte(static_cast<unsigned char>(cp932Path[i]))) ++i;
        else if (IsSeparator(cp932Path[i])) start = i + 1;
    }
    return start;
}

// Absolute, without "." or ".." and without a '/' at the end unless it is the root.
std::string CleanFolder(const fs::path& path) {
    std::error_code error;
    // lexically_normal works on the text alone and keeps a closing '/': "/game/data/../save/"
    // becomes "/game/save/", and the loop below leaves "/game/save".
    std::string clean = fs::absolute(path, error).lexically_normal().string();
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean;
}

// The on-disk folder a code page 932 name stands for, matched as the engine matches names.
std::optional<std::string> FolderOnDisk(std::string_view cp932Name) {
    if (cp932Name.empty()) return std::nullopt;
    const std::optional<std::string> path = FindPath(cp932Name);
    std::error_code error;
    if (!path || !fs::is_directory(*path, error)) return std::nullopt;
    return CleanFolder(*path);
}

// A typed name taken from the folder shown: where it lies on disk and whether it is there.
struct TypedTarget {
    std::string folder;  // on disk; empty when even the folder is missing
    std::string name;    // code page 932, spelled as on disk when it exists
    bool exists = false;
    bool isFolder = false;
};

std::string FolderText(const std::string& utf8Folder) { return Utf8ToCp932(utf8Folder); }

// Adds a '/' unless the folder already ends in a separator: "/" and "a.txt" give "/a.txt".
// LeafStart decides this, not the last byte, because a two-byte character at the end may have '\'
// as its trail byte.
std::string Joined(std::string_view cp932Folder, std::string_view cp932Name) {
    std::string path(cp932Folder);
    if (path.empty() || LeafStart(path) != path.size()) path += '/';
    return path + std::string(cp932Name);
}

// Text that starts with a separator is a path from the root; other text is taken from the folder
// given. What exists is reported as spelled on disk. Otherwise only the parent is looked up, so a
// new file in an existing folder yields that folder with exists false, and a missing parent yields
// an empty folder.
TypedTarget LocateTyped(const std::string& utf8Folder, const std::string& typed) {
    std::string full = !typed.empty() && IsSeparator(typed[0]) ? typed : Joined(FolderText(utf8Folder), typed);
    full[0] = '/';  // a name from the root, however its separator was written
    TypedTarget target;
    std::error_code error;
    if (const std::optional<std::string> onDisk = FindPath(full)) {
        const fs::path path(*onDisk);
        target.exists = true;
        target.isFolder = fs::is_directory(path, error);
        target.folder = CleanFolder(path.parent_path());
        target.name = Utf8ToCp932(path.filename().string());
        return target;
    }
    // For "/save/new.dat" cut is 6, so the name is "new.dat" and the parent "/save" without its
    // separator. For "/new.dat" cut is 1 and the parent must be "/", not an empty string, which
    // FolderOnDisk turns down.
    const size_t cut = LeafStart(full);
    target.name = full.substr(cut);
    const std::string parent = cut <= 1 ? std::string("/") : full.substr(0, cut - 1);
    target.folder = FolderOnDisk(parent).value_or(std::string());
    return target;
}

// The dot is sought in the last component alone: "v1.2/save" with "dat" becomes "v1.2/save.dat",
// while "save.old" and even "save." stay as typed.
std::string WithExtension(const std::string& name, const std::string& extension) {
    if (extension.empty() || name.find('.', LeafStart(name)) != std::string::npos) return name;
    return name + "." + extension;
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

class FileChooser {
public:
    explicit FileChooser(const FileChooserRequest& request);
    std::optional<FileChoice> Run();

private:
    const ChooserLayout& Layout() const { return folderMode_ ? kFolderLayout : kFileLayout; }
    std::string Title() const;
    void AddControls();
    void Enter(const std::string& utf8Folder);
    void FillFileList();
    void ShowChosenFiles();
    void OnChange(int id);
    void OnCommand(int command);
    void AcceptFiles();
    void AcceptFolder();
    std::optional<FileChoice> ChoiceFromTyped(const std::vector<std::string>& typed);
    bool Confirmed(const FileChoice& choice);
    void Finish(FileChoice choice);
    MessageBoxAnswer Tell(const std::string& cp932Text, MessageBoxButtons buttons = MessageBoxButtons::Ok);

    // Refers to the caller's object, which has to outlive the chooser. This and folderMode_ must
    // stay declared before dialog_: the constructor builds the dialog with Title() and Layout(),
    // which read them, and members are initialised in declaration order.
    const FileChooserRequest& request_;
    const bool folderMode_;
    Dialog dialog_;
    std::string folder_;  // on disk, absolute
    bool hasParentItem_ = false;
    std::vector<std::string> folders_;
    std::vector<std::string> files_;  // every file of the folder; the list shows those the filter lets through
    std::vector<std::string> shown_;
    int filter_ = 0;
    std::string typedPatterns_;  // patterns typed into the name field stand in for the filter's
    std::optional<FileChoice> choice_;
};

FileChooser::FileChooser(const FileChooserRequest& request)
    : request_(request),
      folderMode_(request.mode == FileChooserMode::Folder),
      dialog_(Title(), Layout().width, Layout().height) {
    const int filters = static_cast<int>(request.filters.size());
    // From counting by 1 to an index: 2 becomes 1, while 0 or a number past the last filter
    // becomes 0. With no filters it stays 0, and FillFileList does not index with it.
    filter_ = request.filterIndex >= 1 && request.filterIndex <= filters ? request.filterIndex - 1 : 0;
    AddControls();
}

std::string FileChooser::Title() const {
    if (!request_.cp932Title.empty()) return request_.cp932Title;
    switch (request_.mode) {
        case FileChooserMode::Save: return Sj("名前を付けて保存");
        case FileChooserMode::Folder: return Sj("フォルダの選択");
        default: return Sj("開く");
    }
}

void FileChooser::AddControls() {
    const ChooserLayout& l = Layout();
    dialog_.AddLabel(kPlaceLabel, l.place, "");
    dialog_.AddListBox(kFolderList, l.folders, false);
    dialog_.AddLabel(kNameLabel, l.nameLabel, folderMode_ ? Sj("フォルダー(F):") : Sj("ファイル名(N):"));
    dialog_.AddEdit(kNameField, l.name, std::string::npos);  // what fits is the caller's `accept` to say
    if (!folderMode_) {
        dialog_.AddListBox(kFileList, l.files, request_.mode == FileChooserMode::OpenMany);
        dialog_.AddLabel(kFilterLabel, l.filterLabel, Sj("ファイルの種類(T):"));
        dialog_.AddDropDown(kFilterList, l.filter);
        for (const FileFilter& f : request_.filters) dialog_.InsertItem(kFilterList, -1, f.cp932Description);
        dialog_.SelectItem(kFilterList, filter_);
    }
    const char* ok = request_.mode == FileChooserMode::Save ? "保存(S)" : folderMode_ ? "OK" : "開く(O)";
    dialog_.AddButton(kDialogOk, l.ok, Sj(ok));
    dialog_.AddButton(kDialogCancel, l.cancel, Sj("キャンセル"));
    dialog_.onChange = [this](int id) { OnChange(id); };
    // With onCommand set the dialog no longer ends by itself on OK or Cancel; OnCommand has to
    // call End.
    dialog_.onCommand = [this](int command) { OnCommand(command); };
}

std::optional<FileChoice> FileChooser::Run() {
    std::error_code error;
    const std::optional<std::string> initial = FolderOnDisk(request_.cp932InitialFolder);
    std::string start = initial.value_or(CleanFolder(fs::current_path(error)));
    std::string name = request_.cp932InitialName;
    // A name such as "save/slot1.dat" moves the start to that folder and leaves "slot1.dat" for
    // the field. When the folder is missing the start stays, but the name still loses its folder
    // part.
    if (LeafStart(name) > 0) {
        const TypedTarget target = LocateTyped(start, name);
        if (!target.folder.empty()) start = target.folder;
        name = target.name;
    }
    Enter(start);
    // A folder given to start from is the one chosen until the player moves on.
    if (folderMode_) dialog_.SetText(kNameField, initial ? FolderText(folder_) : std::string());
    else dialog_.SetText(kNameField, name);
    dialog_.FocusControl(kNameField, true);
    dialog_.RunModal();
    return choice_;
}

// Rebuilds the lists from disk for a new current folder. The name field is left to the callers,
// and typed patterns stay in force.
void FileChooser::Enter(const std::string& utf8Folder) {
    folder_ = utf8Folder;
    FolderListing listing = ListFolder(folder_);
    folders_ = std::move(listing.folders);
    files_ = std::move(listing.files);
    dialog_.SetText(kPlaceLabel, FolderText(folder_));
    dialog_.ClearItems(kFolderList);
    hasParentItem_ = folder_ != "/";
    if (hasParentItem_) dialog_.InsertItem(kFolderList, -1, "..");
    for (const std::string& folder : folders_) dialog_.InsertItem(kFolderList, -1, folder);
    if (!folderMode_) FillFileList();
}

void FileChooser::FillFileList() {
    // Typed patterns win over the chosen filter. One branch creates a temporary, so the whole
    // expression is a copy, kept alive by the reference.
    const std::string& patterns =
        !typedPatterns_.empty() ? typedPatterns_
        : request_.filters.empty() ? std::string() : request_.filters[static_cast<size_t>(filter_)].cp932Patterns;
    shown_.clear();
    // Keeps shown_ in step with the rows of the list, which ShowChosenFiles relies on.
    // NameMatchesPatterns finds no match for empty patterns, so that case has to be let through
    // here for every file to show.
    for (const std::string& file : files_)
        if (patterns.empty() || NameMatchesPatterns(file, patterns)) shown_.push_back(file);
    dialog_.ClearItems(kFileList);
    for (const std::string& file : shown_) dialog_.InsertItem(kFileList, -1, file);
}

void FileChooser::ShowChosenFiles() {
    std::vector<std::string> chosen;
    for (int i = 0; i < static_cast<int>(shown_.size()); ++i)
        if (dialog_.ItemSelected(kFileList, i)) chosen.push_back(shown_[static_cast<size_t>(i)]);
    dialog_.SetText(kNameField, TypedNamesText(chosen));
}

void FileChooser::OnChange(int id) {
    if (id == kFolderList) {
        const int item = dialog_.SelectedItem(kFolderList);
        if (item < 0) return;
        // In "/a/b" row 0 is ".." and leads to "/a", and row 2 is folders_[1]; in "/" there is no
        // such row, so row 2 is folders_[2].
        const bool up = hasParentItem_ && item == 0;
        const fs::path folder(folder_);
        Enter(CleanFolder(up ? folder.parent_path() : folder / Cp932ToUtf8(folders_[item - (hasParentItem_ ? 1 : 0)])));
        if (folderMode_) dialog_.SetText(kNameField, FolderText(folder_));
        dialog_.FocusControl(kNameField);
    } else if (id == kFileList) {
        ShowChosenFiles();
    } else if (id == kFilterList) {
        // No choice is -1, which must not become an index. Picking a filter also ends the patterns
        // typed earlier.
        filter_ = std::max(0, dialog_.SelectedItem(kFilterList));
        typedPatterns_.clear();
        FillFileList();
    }
}

void FileChooser::OnCommand(int command) {
    if (command == kDialogCancel) {
        dialog_.End(kDialogCancel);
    } else if (command == kDialogOk || command == kFileList) {
        // A double-click on a file counts as OK, since its first click has already put the name
        // into the field. The folder list's own command is ignored: the first click entered the
        // folder.
        if (folderMode_) AcceptFolder();
        else AcceptFiles();
    }
}

MessageBoxAnswer FileChooser::Tell(const std::string& cp932Text, MessageBoxButtons buttons) {
    return ShowMessageBox(cp932Text, Title(), buttons,
                          buttons == MessageBoxButtons::YesNo ? MessageBoxIcon::Warning : MessageBoxIcon::Error);
}

void FileChooser::AcceptFiles() {
    const std::vector<std::string> typed = SplitTypedNames(dialog_.Text(kNameField));
    if (typed.empty()) return;
    // A lone pattern refilters the list and keeps the chooser open. Unquoted text is one entry, so
    // "*.txt;*.log" arrives whole and is split by NameMatchesPatterns.
    if (typed.size() == 1 && HasWildcard(typed[0])) {
        typedPatterns_ = typed[0];
        FillFileList();
        return;
    }
    if (typed.size() == 1) {
        // Checked before a default extension is added, so typing "data" enters an existing folder
        // of that name instead of meaning "data.txt".
        const TypedTarget target = LocateTyped(folder_, typed[0]);
        if (target.isFolder) {
            Enter(CleanFolder(fs::path(target.folder) / Cp932ToUtf8(target.name)));
            dialog_.SetText(kNameField, "");
            return;
        }
    }
    std::optional<FileChoice> choice = ChoiceFromTyped(typed);
    if (choice && Confirmed(*choice)) Finish(std::move(*choice));
}

// Several names belong to one folder; the chooser says what is wrong with the first that
// cannot be taken.
std::optional<FileChoice> FileChooser::ChoiceFromTyped(const std::vector<std::string>& typed) {
    if (typed.size() > 1 && request_.mode != FileChooserMode::OpenMany) {
        Tell(typed[0] + Sj("\nファイル名が正しくありません。"));
        return std::nullopt;
    }
    FileChoice choice;
    for (const std::string& name : typed) {
        const TypedTarget target = LocateTyped(folder_, WithExtension(name, request_.cp932DefaultExtension));
        if (target.folder.empty()) {
            Tell(name + Sj("\nパスが見つかりません。\nパスが正しいかどうかを確認してください。"));
            return std::nullopt;
        }
        // The first name sets the folder and later ones have to match it. Both sides are on-disk
        // paths here, which is why choice.folder is converted to code page 932 only after the
        // loop.
        if (target.isFolder || (!choice.names.empty() && target.folder != choice.folder)) {
            Tell(name + Sj("\nファイル名が正しくありません。"));
            return std::nullopt;
        }
        if (request_.fileMustExist && !target.exists) {
            Tell(name + Sj("\nファイルが見つかりません。\nファイル名を確認して再実行してください。"));
            return std::nullopt;
        }
        choice.folder = target.folder;
        choice.names.push_back(target.name);
    }
    choice.folder = FolderText(choice.folder);
    return choice;
}

bool FileChooser::Confirmed(const FileChoice& choice) {
    if (!request_.confirmOverwrite || !FileExists(ChosenPath(choice))) return true;
    const std::string question = choice.names[0] + Sj(" は既に存在します。\n上書きしますか?");
    return Tell(question, MessageBoxButtons::YesNo) == MessageBoxAnswer::Yes;
}

// A name that is no folder is named back to the player and cleared; the chooser stays.
void FileChooser::AcceptFolder() {
    const std::string typed = dialog_.Text(kNameField);
    FileChoice choice;
    if (typed.empty()) {
        choice.folder = FolderText(folder_);
    } else {
        const TypedTarget target = LocateTyped(folder_, typed);
        if (!target.isFolder) {
            ShowMessageBox(typed, Sj("無効なフォルダー名が入力されました"), MessageBoxButtons::Ok,
                           MessageBoxIcon::Error);
            dialog_.SetText(kNameField, "");
            dialog_.FocusControl(kNameField);
            return;
        }
        choice.folder = FolderText(CleanFolder(fs::path(target.folder) / Cp932ToUtf8(target.name)));
    }
    Finish(std::move(choice));
}

void FileChooser::Finish(FileChoice choice) {
    // The caller may refuse; nothing is stored then and the dialog stays open. Otherwise the
    // result is stored before End lets RunModal return to Run.
    if (request_.accept && !request_.accept(choice)) return;
    choice_ = std::move(choice);
    dialog_.End(kDialogOk);
}

}  // namespace

// An index past the names gives the folder itself, which is the whole path in folder mode, where
// names is empty.
std::string ChosenPath(const FileChoice& choice, size_t nameIndex) {
    if (nameIndex >= choice.names.size()) return choice.folder;
    return Joined(choice.folder, choice.names[nameIndex]);
}

std::optional<FileChoice> RunFileChooser(const FileChooserRequest& request) {
    FileChooser chooser(request);
    return chooser.Run();
}

}  // namespace platform
