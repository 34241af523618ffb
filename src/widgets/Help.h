#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace kenby {

class ProfileFile;

// The program's help pages, shown in one help window. Each window names its page by a dynamic
// property "helpTopic" (e.g. "BrowsePeople"); F1 shows the page of the window that has the focus.
namespace Help {

// The help set's name: the pages stand for the help file of this name.
QString fileName();

// Opens (or brings forward) the help window at the contents page.
void showIndex();
// Opens the help window at the topic's page; a topic without a page of its own shows the contents.
void showTopic(const QString& topic);

// The page a topic opens (qrc:/help/...). Procedure names that share a page with another window
// (SelectCategory and BrowseCategory, say) resolve to that page.
QUrl pageFor(const QString& topic);
// True when the topic has a page of its own or shares one.
bool hasPage(const QString& topic);
// The help topic of the window around `widget`: the first "helpTopic" property from the widget up
// through its parents; failing that, the first window there whose object name has a page
// (procedure windows are named after their procedure). Empty when none.
QString topicOf(const QWidget* widget);

// Makes F1 show the focused window's topic in every window of the program, modal ones included.
// Calling it again does nothing.
void installHelpKey();

// The help window, or nullptr while none is open; the page it shows.
QWidget* window();
QUrl currentPage();
// Closes the help window (the frame does so as the program ends).
void closeWindow();

// The settings in which the help window keeps its place and size between runs (section "Help"),
// as every other window does; nullptr stops it. Without them, or before a place is stored, it
// opens centred over the window it helps with.
void keepPlacementIn(ProfileFile* ini);
ProfileFile* placementSettings();

} // namespace Help

} // namespace kenby
