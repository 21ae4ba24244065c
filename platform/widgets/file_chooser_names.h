#pragma once
// The name side of the file chooser: folder listings, filter patterns and the names typed
// into its name field, all as code page 932 text.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Filter patterns separated by ';' ("*.txt;*.log"), compared without regard to ASCII case:
// '*' stands for any run of characters, '?' for one (a two-byte character counts as one),
// and a pattern ending in ".*" also takes names without a dot, so "*.*" takes every name.
bool NameMatchesPatterns(std::string_view cp932Name, std::string_view cp932Patterns);

// The name field's text: several names each in double quotes, or one name (quotes around it
// dropped, blanks around it trimmed). Empty when nothing was typed.
std::vector<std::string> SplitTypedNames(std::string_view cp932Text);
// The other way: one name as it is, several each in double quotes with a blank between.
std::string TypedNamesText(const std::vector<std::string>& cp932Names);

struct FolderListing {
    std::vector<std::string> folders;  // code page 932, in the order a player expects
    std::vector<std::string> files;
};

// The entries of an on-disk (UTF-8) folder. Hidden entries (a leading '.') and names that
// code page 932 cannot hold, which no engine function could open, are left out; names sort
// without regard to ASCII case. Unreadable folders list nothing.
FolderListing ListFolder(const std::string& utf8Folder);

}  // namespace platform
