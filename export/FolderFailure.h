#pragma once
// Why a folder that images go to cannot be used.
enum class FolderFailure {
    None,
    System,      // the system refused it (missing, not a folder, no permission): see its text
    ForeignLink, // a level below the chosen folder is another user's link, which is not followed
};
