/*
 * Checks the rules for the recordings in a folder: which files are listed and in what order, how
 * they are searched and grouped by day, and how names are cleaned, cut, tested for being taken and
 * counted up for copies. Listing reads a real temporary folder; the other tests work on values
 * built in memory. The name rules ask about the disk through functions passed in, so a plain set
 * of paths in NameWorld can stand for it.
 */
#include "Library/Library.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

using namespace zevrin;

namespace {

// A made-up folder for the name rules: the paths that exist.
struct NameWorld
{
    std::set<QString> files;
    // The function keeps a pointer to this object, not a copy of the set: paths inserted later are
    // seen, and the object must outlive it.
    Library::Exists exists() const
    {
        return [this](const QString& p) { return files.count(p) != 0; };
    }
};

// Sets the time after closing and opening again, because buffered bytes reach the disk on close
// and would make the file new. The ASSERT macros leave just this helper, so the calling test goes
// on after a failure.
void writeRecordingAt(const QString& path, const QDateTime& modified, qint64 bytes = 3)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

QStringList namesOf(const std::vector<Library::Item>& items)
{
    QStringList out;
    for (const Library::Item& item : items)
        out.append(item.fileName());
    return out;
}

} // namespace

TEST(Library, ListsRegularVisibleRecordingsNewestFirst)
{
    QTemporaryDir dir;
    const QDateTime when = QDateTime::currentDateTime().addDays(-1);
    writeRecordingAt(dir.filePath("a.mp4"), when);
    writeRecordingAt(dir.filePath("b.mp4"), when, 10);
    writeRecordingAt(dir.filePath("c.MOV"), when.addSecs(60));
    // Dated later than the recordings that count, so this file and the text file would come first
    // if they were let through.
    writeRecordingAt(dir.filePath(".recording-1.mp4"), when.addSecs(120));
    writeRecordingAt(dir.filePath("notes.txt"), when.addSecs(120));
    ASSERT_TRUE(QDir(dir.path()).mkdir("x.mp4"));
    // A link could lead to a device or a file elsewhere: not listed.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.mp4")));
    const std::vector<Library::Item> items = Library::list(dir.path());
    // The files a and b have the same time, and the tie goes to the name that sorts later.
    EXPECT_EQ(namesOf(items), (QStringList{"c.MOV", "b.mp4", "a.mp4"}));
    EXPECT_EQ(items[1].bytes, 10);
    EXPECT_TRUE(Library::list(dir.filePath("missing")).empty());
}

TEST(Library, FilterMatchesEveryWordIgnoringCaseAndAccents)
{
    const std::vector<Library::Item> items{
        {"/f/Démo take 12.mp4", {}, 0}, {"/f/demo take 1.mp4", {}, 0}, {"/f/Other.mov", {}, 0}};
    // Blanks hold no words, so nothing is filtered out.
    EXPECT_EQ(Library::filter(items, "  ").size(), 3u);
    EXPECT_EQ(namesOf(Library::filter(items, "demo 12")), QStringList{"Démo take 12.mp4"});
    EXPECT_EQ(namesOf(Library::filter(items, "DEMO")),
              (QStringList{"Démo take 12.mp4", "demo take 1.mp4"}));
    // The extension is not part of the name searched.
    EXPECT_TRUE(Library::filter(items, "mov").empty());
}

TEST(Library, GroupsNeighboursByDay)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    const auto at = [](QDate d) { return QDateTime(d, QTime(9, 30)); };
    const std::vector<Library::Item> items{{"/f/a.mp4", at(QDate(2026, 3, 10)), 0},
                                           {"/f/b.mp4", at(QDate(2026, 3, 9)), 0},
                                           {"/f/c.mp4", at(QDate(2026, 3, 9)), 0},
                                           {"/f/d.mp4", at(QDate(2026, 3, 2)), 0}};
    const std::vector<Library::Group> groups = Library::groups(items, now);
    ASSERT_EQ(groups.size(), 3u);
    // Today and yesterday are measured from the moment passed in, 10 March 2026, not from the
    // computer's clock; 2 March is older and keeps its date.
    EXPECT_EQ(groups[0].day, Library::Day::today());
    EXPECT_EQ(groups[1].day, Library::Day::yesterday());
    EXPECT_EQ(groups[1].items.size(), 2u);
    EXPECT_EQ(groups[2].day, Library::Day::on(QDate(2026, 3, 2)));
    EXPECT_TRUE(Library::groups({}, now).empty());
}

// The marker must be in small letters and end the name, but for a number or " copy" after it:
// "_edited 3 copy" counts, "_Edited" and "_editedX" do not. The GIF extension is matched whatever
// its case.
TEST(Library, EditedAndGifFollowTheName)
{
    const struct
    {
        const char* path;
        bool edited;
        bool gif;
    } cases[] = {
        {"/f/Demo_edited.mp4", true, false},        {"/f/Demo_trimmed 2.mp4", true, false},
        {"/f/Demo_edited 3 copy.mov", true, false}, {"/f/Demo_Edited.mp4", false, false},
        {"/f/Demo_editedX.mp4", false, false},      {"/f/Clip.GIF", false, true},
    };
    for (const auto& c : cases) {
        const Library::Item item{c.path, {}, 0};
        EXPECT_EQ(item.isEdited(), c.edited) << c.path;
        EXPECT_EQ(item.isGif(), c.gif) << c.path;
        EXPECT_EQ(Library::hasSideFiles(c.path), !c.gif) << c.path;
    }
}

// The ends are trimmed, leading dots go, and / and : turn into -: "  ..Demo/Take:2  " becomes
// "Demo-Take-2". Trimming comes before the dots, so the blank they uncover in ".. Demo" stays.
// Line breaks and the zero character vanish without a replacement, and a name with nothing left
// gives no value.
TEST(Library, CleansTypedNames)
{
    const struct
    {
        QString typed;
        std::optional<QString> clean;
    } cases[] = {
        {"  ..Demo/Take:2  ", QString("Demo-Take-2")},
        {"...", std::nullopt},
        {" \n\t \r\n ", std::nullopt},
        {"Demo\nTake", QString("DemoTake")},
        {QString("Demo") + QChar(0x2028) + QChar(0) + "Take", QString("DemoTake")},
        {".. Demo", QString(" Demo")},
        {QString(250, 'a'), QString(Library::maxNameBytes, 'a')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Library::cleanName(c.typed), c.clean) << c.typed.toStdString();
}

TEST(Library, CapsNamesInCharactersAndBytesAtCharacterBoundaries)
{
    // "नमस्ते" is 6 code points, 18 bytes and 3 to 4 user-perceived characters; 200 of them
    // are far beyond the byte cap.
    QString devanagari;
    while (devanagari.size() < 400)
        devanagari += QStringLiteral("नमस्ते");
    const std::optional<QString> clean = Library::cleanName(devanagari);
    ASSERT_TRUE(clean);
    EXPECT_LE(clean->toUtf8().size(), Library::maxNameBytes);
    EXPECT_TRUE(devanagari.startsWith(*clean));
    // Never a virama or vowel sign left dangling: the cut is at a character boundary.
    const QChar last = clean->back();
    EXPECT_NE(last.category(), QChar::Mark_NonSpacing);
    EXPECT_NE(last.category(), QChar::Mark_SpacingCombining);
    // A combining accent stays with its letter: 200 "é" of two code points each.
    QString accents;
    for (int i = 0; i < 210; ++i)
        accents += QStringLiteral("e\u0301");
    // Here the character count is the limit: 200 letters are 400 units and 600 bytes, well under
    // 1000. In the next check 5 bytes hold one letter, as a second would need 6.
    EXPECT_EQ(Library::capped(accents, 200, 1000).size(), 400);
    EXPECT_EQ(Library::capped(accents, 200, 5).size(), 2); // one é is 3 bytes
}

TEST(Library, NameTakenByFileSameBaseOrSideFile)
{
    NameWorld world;
    world.files = {"/f/Demo.MP4", "/f/Clip.gif", "/events/Left.json"};
    // Side files are found by base name, so Left.json blocks Left.mp4 though no recording of that
    // name exists; the new recording would otherwise share the old side file.
    const Library::SideFiles sides = [](const QString& p) {
        return QStringList{"/events/" + QFileInfo(p).completeBaseName() + ".json"};
    };
    const Library::NamesIn names = [](const QString&) {
        return QStringList{"Demo.MP4", "Clip.gif"};
    };
    const struct
    {
        const char* path;
        bool taken;
    } cases[] = {
        {"/f/Demo.mov", true},  // "Demo.MP4" is a recording of that base name
        {"/f/demo.mov", false}, // base names compare as the file system does
        {"/f/Clip.mp4", true},  {"/f/Left.mp4", true}, // a leftover side file
        {"/f/New.mp4", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Library::nameTaken(c.path, world.exists(), sides, names), c.taken) << c.path;
}

TEST(Library, RenameTargets)
{
    NameWorld world;
    world.files = {"/f/Take.mp4", "/f/Other.mp4", "/f/Both.mp4", "/f/both.mp4"};
    const Library::SameFile distinct = [](const QString& a, const QString& b) { return a == b; };
    const Library::SameFile caseBlind = [](const QString& a, const QString& b) {
        return a.toLower() == b.toLower();
    };
    // The cleaned name gets the file's own extension: typing "Demo.mov" for A.mp4 gives
    // "Demo.mov.mp4", and a file with none gets none. No value means no rename, whether the name
    // is unchanged, taken or empty after cleaning.
    const struct
    {
        const char* file;
        const char* typed;
        std::optional<QString> target;
        // Points at one of the two functions above; it tells whether an existing target is the
        // very file being renamed.
        const Library::SameFile* same;
    } cases[] = {
        {"/f/Take.mp4", "take", QString("/f/take.mp4"), &distinct},
        {"/f/Take.mp4", "Take", std::nullopt, &distinct},
        {"/f/Take.mp4", "Other", std::nullopt, &distinct},
        {"/f/Take.mp4", "  New:1 ", QString("/f/New-1.mp4"), &distinct},
        {"/f/A.mp4", "Demo.mov", QString("/f/Demo.mov.mp4"), &distinct},
        {"/f/Take.mp4", "...", std::nullopt, &distinct},
        // Two files that differ in case only: renaming one onto the other would lose it.
        {"/f/Both.mp4", "both", std::nullopt, &distinct},
        // On a case-insensitive disk the target is the file itself.
        {"/f/Both.mp4", "both", QString("/f/both.mp4"), &caseBlind},
        {"/f/noext", "Named", QString("/f/Named"), &distinct},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Library::renamed(c.file, c.typed, world.exists(), *c.same), c.target)
            << c.file << " -> " << c.typed;
}

TEST(Library, DuplicateNamesCountUpFromTheRoot)
{
    NameWorld world;
    const auto copyOf = [&](const char* path) {
        return Library::duplicateName(path, "copy", world.exists());
    };
    EXPECT_EQ(copyOf("/f/Demo.mp4"), "/f/Demo copy.mp4");
    world.files.insert("/f/Demo copy.mp4");
    EXPECT_EQ(copyOf("/f/Demo.mp4"), "/f/Demo copy 2.mp4");
    world.files.insert("/f/Demo copy 2.mp4");
    // The ending " copy 2" is taken off first, back to the root "Demo"; with " copy" and " copy 2"
    // in use, 3 is the next free. In the "Demo copy x" case below, the ending is no such count and
    // stays part of the name.
    EXPECT_EQ(copyOf("/f/Demo copy 2.mp4"), "/f/Demo copy 3.mp4");
    EXPECT_EQ(copyOf("/f/Demo copy.mp4"), "/f/Demo copy 3.mp4");
    EXPECT_EQ(copyOf("/f/Demo copy x.mp4"), "/f/Demo copy x copy.mp4");
    EXPECT_EQ(copyOf("/f/Plain"), "/f/Plain copy");
    // A name longer than the cap gets a copy that still fits with its side files.
    const QString longName = "/f/" + QString(240, 'n') + ".mp4";
    // The 9 bytes allowed above the cap are " copy" with 5 and ".mp4" with 4, added after the name
    // is cut.
    EXPECT_LE(QFileInfo(Library::duplicateName(longName, "copy", world.exists()))
                  .fileName()
                  .toUtf8()
                  .size(),
              Library::maxNameBytes + 9);
}

// Rounds to whole seconds before splitting, so 59.5 is 60 and reads 1:00, not 0:60. 3599.5 rounds
// to 3600 and brings in the hours; 3725 is 3600 + 2 * 60 + 5. Below zero counts as zero.
TEST(Library, LengthTexts)
{
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {{7, "0:07"},         {59.5, "1:00"},    {3599.4, "59:59"},
                 {3599.5, "1:00:00"}, {3725, "1:02:05"}, {-3, "0:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(Library::length(c.seconds), c.text) << c.seconds;
}
