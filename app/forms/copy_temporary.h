// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <chrono>

namespace forms {

// The file a copy is written into before it takes the target's place. Where the file system
// allows, it is an unnamed file (O_TMPFILE) in the target's folder, which the system removes
// by itself if the copy is killed half-way, and which gets a name only once it is complete.
// Elsewhere it is a hidden file named ".lumora-copy-..." beside the target; such files left
// by a killed copy are swept away by later copies into that folder. Throws forms::Error with
// the system's reason when the folder cannot take a new file.
class CopyTemporary
{
public:
    explicit CopyTemporary(const QByteArray& folder);
    ~CopyTemporary();
    CopyTemporary(const CopyTemporary&) = delete;
    CopyTemporary& operator=(const CopyTemporary&) = delete;

    int descriptor() const { return fd_; }
    // Closes the written file and puts it in place of `target`, replacing it. Throws
    // forms::Error with the system's reason; the temporary is then removed.
    void commit(const QByteArray& target);

private:
    QByteArray folder_;
    QByteArray name_; // empty for an unnamed file
    int fd_ = -1;
};

// The name prefix of our named temporaries.
inline constexpr char copyTemporaryPrefix[] = ".lumora-copy-";
// How old a named temporary must be before a sweep takes it for left over by a killed copy: a
// copy still running writes into it and keeps it younger.
inline constexpr std::chrono::minutes staleCopyAge { 60 };

// Removes from `folder` the regular files named with our prefix, owned by this user and not
// modified for `age`; nothing else.
void sweepStaleCopies(const QByteArray& folder, std::chrono::seconds age = staleCopyAge);

} // namespace forms
