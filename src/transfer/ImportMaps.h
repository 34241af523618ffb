#pragma once

#include <QString>
#include <QStringList>

namespace kenby {

class ImportRun;
class ProfileFile;

// The assignments and pictures of an import kept under a name in the settings file, to be
// chosen again for the next file of the same kind:
//
//     [ImportMaps]
//     Count=1
//     Map1=Outlook at work
//     [ImportMap Outlook at work]
//     StripHeader=1
//     Columns=2
//     Column1=Field_1        Header1=First Name      Picture1=@S1000
//     ...
//     PEO:FirstName=Field_1  (every target; empty when unassigned)
//
// A column is found again by the name in its header where the file has one, else by its
// position, so a file whose program ordered its columns otherwise still maps. A hand-edited
// section is read as far as it makes sense: unknown fields, columns the file lacks and pictures
// that are no picture are passed over, and count().
namespace ImportMaps {

// A name the file can hold as a section and a value: 1 to 40 characters, no "]", "|", "=" or
// control characters, not only blanks. Empty when it is fine, else why not.
QString checkName(const QString& name);

// The saved maps' names, in the order saved.
QStringList names(const ProfileFile& ini);

// Saves the run's assignments and pictures (and whether the header is skipped) under name,
// replacing a map of that name (names compare case-insensitively). False, with the file's error
// in error, when it could not be written.
bool save(ProfileFile& ini, const QString& name, const ImportRun& run, bool stripHeader,
          QString* error = nullptr);

// Applies a saved map to the run: its assignments replace the run's. skipped receives how many
// of its entries did not fit this file. False when there is no such map.
bool load(const ProfileFile& ini, const QString& name, ImportRun& run, bool* stripHeader,
          int* skipped = nullptr);

// Takes the map off the list (its section stays, unread).
bool remove(ProfileFile& ini, const QString& name);

} // namespace ImportMaps

} // namespace kenby
