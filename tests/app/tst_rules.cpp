// SPDX-License-Identifier: GPL-2.0-or-later
// The rules that need no window: conversions, fitting, name matching and order, mount table.
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/dialog_parts.h"
#include "app/fit.h"
#include "app/forms/conversions.h"
#include "app/forms/drives.h"
#include "app/forms/error.h"
#include "app/forms/name_match.h"
#include "app/paths.h"
#include "desktop/wallpaper.h"

namespace {

// An exit status apart from 0 and the failing steps 1 to 3, so the parent can tell a system that
// forbids mounting from drives that are wrong.
constexpr int cannotMount = 77;

// In a mount namespace of its own, with a private file system over /mnt: a file system is
// mounted on /mnt/a and unmounted again while the kernel's own table is watched. 0 when the
// drives followed it, the failing step otherwise.
int followMountAndUnmount()
{
    // The order matters. The mounts are made private before anything is mounted, or the new ones
    // could spread to the system's own namespace. The tmpfs then covers /mnt, so the folder made
    // below never touches the real one.
    if (::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", "/mnt", "tmpfs", 0, "size=64k") != 0)
        return cannotMount;
    // One object serves all the steps, since the point is that it notices changes after its first
    // read. It is made after unshare, so it meets the table of the new namespace.
    const forms::DriveTable drives;
    // Asks for the drives afresh at each call; keeping the list here would hide the change being
    // tested.
    const auto listed = [&drives] {
        for (const forms::Drive& drive : drives.drives())
            if (drive.mountPoint == "/mnt/a")
                return true;
        return false;
    };
    // The first read, before the mount, gives the table something that must later prove out of
    // date.
    if (listed())
        return 1;
    if (::mkdir("/mnt/a", 0700) != 0 || ::mount("tmpfs", "/mnt/a", "tmpfs", 0, "size=16k") != 0)
        return cannotMount;
    if (!listed() || !listed()) // read again after the mount, then kept
        return 2;
    if (::umount("/mnt/a") != 0)
        return cannotMount;
    // Step 3 means the drive was still listed after its unmount.
    return listed() ? 3 : 0;
}

} // namespace

// Calls the rule functions directly and compares results, mostly from rows that the matching _data
// slot supplies. Expected values sit on the edges of each rule: ties, limits, and sizes one pixel
// over. The mount table is tested on temporary files and, in a forked child, on the kernel's own
// table. The default locale is shared by all tests, so one that changes it puts C back before
// comparing.
class RulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Number and date texts follow the default locale; without this the expected texts would
    // depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Ties go to the even neighbour, so 0.5 gives 0 and 1.5 gives 2. Always rounding halves up
    // would fail on 0.5, 2.5 and -2.5.
    void toInt16_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("half down to even") << 0.5 << 0;
        QTest::newRow("half up to even") << 1.5 << 2;
        QTest::newRow("2.5 to 2") << 2.5 << 2;
        QTest::newRow("3.5 to 4") << 3.5 << 4;
        QTest::newRow("negative half") << -2.5 << -2;
        // 0.5 + 1/1024, which a double holds exactly: no longer a tie, so it goes up to 1 rather
        // than to the even 0.
        QTest::newRow("just above half") << 0.5009765625 << 1;
        // Above 32767 as given but within range once rounded: the limit applies to the rounded
        // value.
        QTest::newRow("top of range") << 32767.4 << 32767;
        QTest::newRow("bottom of range") << -32768.0 << -32768;
    }
    void toInt16()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(int(forms::toInt16(value)), expected);
    }

    void toInt16Overflow()
    {
        // The tie goes to the even 32768, one past the top.
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::toInt16(32767.5));
        // Rounds to -32769. A value of -32768.5 would not do here, as its tie goes to -32768,
        // which still fits.
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::toInt16(-32768.6));
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::toInt16(1e300));
    }

    void toInt32()
    {
        // The value that overflows 16 bits fits here. The next two are ties with even and odd
        // whole parts, so one goes down and the other up.
        QCOMPARE(forms::toInt32(32767.5), 32768);
        QCOMPARE(forms::toInt32(39062.5), 39062);
        QCOMPARE(forms::toInt32(39063.5), 39064);
        QCOMPARE(forms::toInt32(-2147483648.4), std::numeric_limits<qint32>::min());
        // A tie that goes to the even 2147483648, one more than 32 bits hold.
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::toInt32(2147483647.5));
        // NaN fails each ordered comparison, so a range check written as "too small or too large"
        // would let it through.
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::toInt32(std::nan("")));
    }

    // Every window is placed through one conversion: to the nearest pixel, never cut down.
    void twipsToPixels_data()
    {
        // A pixel is 15 twips: 5895 / 15 is 393 exactly, 233 / 15 is 15.53 and gives 16, and 7 and
        // 8 fall on either side of the half at 7.5.
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("whole pixels") << 5895 << 393;
        QTest::newRow("a scroll bar's 233 rounds up") << 233 << 16;
        QTest::newRow("7 rounds down") << 7 << 0;
        QTest::newRow("8 rounds up") << 8 << 1;
        QTest::newRow("negative") << -8 << -1;
    }
    void twipsToPixels()
    {
        QFETCH(int, twips);
        QFETCH(int, pixels);
        QCOMPARE(dialog::pixels(twips), pixels);
        // The rectangle's position and size must go through the same rounding as a single length.
        QCOMPARE(dialog::twips(twips, 0, twips, 0), QRect(pixels, 0, pixels, 0));
    }

    // The wallpaper's layout from the two stored desktop values: the tile flag "1" wins,
    // style "2" stretches, and every other value (none, "0", "6", "10") centres.
    void wallpaperLayoutOf_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("style");
        QTest::addColumn<forms::WallpaperLayout>("layout");
        using L = forms::WallpaperLayout;
        QTest::newRow("nothing stored") << ""
                                        << "" << L::Center;
        QTest::newRow("style 0") << "0"
                                 << "0" << L::Center;
        QTest::newRow("style 1") << "0"
                                 << "1" << L::Center;
        QTest::newRow("style 2") << "0"
                                 << "2" << L::Stretch;
        // Stretching does not need a stored tile flag; an empty one counts as not tiled.
        QTest::newRow("style 2, no tile flag") << ""
                                               << "2" << L::Stretch;
        QTest::newRow("style 6") << "0"
                                 << "6" << L::Center;
        QTest::newRow("style 10") << "0"
                                  << "10" << L::Center;
        QTest::newRow("tile flag") << "1"
                                   << "0" << L::Tile;
        QTest::newRow("tile flag over style 2") << "1"
                                                << "2" << L::Tile;
        QTest::newRow("tile flag, no style") << "1"
                                             << "" << L::Tile;
        // Only the text "1" tiles; another number that is not zero does not.
        QTest::newRow("tile flag 2 is no tile") << "2"
                                                << "0" << L::Center;
    }
    void wallpaperLayoutOf()
    {
        QFETCH(QString, tile);
        QFETCH(QString, style);
        QFETCH(forms::WallpaperLayout, layout);
        QCOMPARE(wallpaper::layoutOf(tile, style), layout);
    }

    // Text of a float at seven significant digits, written out while it fits in seven places on
    // either side of the point and with an exponent otherwise.
    void singleToText_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 640.0f << "640";
        QTest::newRow("half") << 224.5f << "224.5";
        QTest::newRow("quarter") << 336.75f << "336.75";
        // The nearest float is about 64.166664, so seven digits end in 6; working in double would
        // give 64.16667.
        QTest::newRow("seven digits") << 192.5f / 3.0f << "64.16666";
        QTest::newRow("rounded to seven digits") << 3.14159265f << "3.141593";
        // A float holds 654322.25 exactly, so this is a true tie. Rounding to even would give
        // 654322.2.
        QTest::newRow("a tie goes away from zero") << 654322.25f << "654322.3";
        QTest::newRow("zero") << 0.0f << "0";
        // The sign of a negative zero must not reach the text.
        QTest::newRow("negative zero") << -0.0f << "0";
        QTest::newRow("negative") << -1.5f << "-1.5";
        QTest::newRow("largest written out") << 9999999.0f << "9999999";
        // Seven digits before the point are the most written out; beyond, an exponent.
        QTest::newRow("1E+07") << 1e7f << "1E+07";
        QTest::newRow("12345678") << 12345678.0f << "1.234568E+07";
        QTest::newRow("123456789") << 123456789.0f << "1.234568E+08";
        // Exact in a float, so the digits 1.2345665 are a true tie and go up to 1.234567; rounding
        // to even would give 1.234566.
        QTest::newRow("a tie with an exponent") << 12345665.0f << "1.234567E+07";
        // The nearest float to this literal is 100000000, so the text must come out as a bare 1
        // with no row of zeros.
        QTest::newRow("rounds up to the next power") << 99999999.0f << "1E+08";
        QTest::newRow("1.234E+16") << 1.234e16f << "1.234E+16";
        QTest::newRow("largest single") << std::numeric_limits<float>::max() << "3.402823E+38";
        // Below one, the same seven digit places after the point.
        QTest::newRow("0.05") << 0.05f << "0.05";
        QTest::newRow("0.000005") << 0.000005f << "0.000005";
        // Uses the last of the seven places. 1.5e-7 in the next row would need an eighth, so it
        // takes an exponent.
        QTest::newRow("0.0000001") << 1e-7f << "0.0000001";
        QTest::newRow("1.5E-07") << 1.5e-7f << "1.5E-07";
        QTest::newRow("a third") << 1.0f / 3.0f << "0.3333333";
        // The float is about 0.03333334 at seven digits, which needs eight places after the point,
        // so it takes an exponent where a third does not.
        QTest::newRow("a thirtieth") << 1.0f / 30.0f << "3.333334E-02";
        QTest::newRow("smallest single")
            << std::numeric_limits<float>::denorm_min() << "1.401298E-45";
    }
    void singleToText()
    {
        QFETCH(float, value);
        QFETCH(QString, expected);
        QCOMPARE(forms::singleToText(value), expected);
    }

    // The separator must change in the written-out form and in the exponent form alike, so both
    // are joined into one text.
    void singleToTextUsesLocaleSeparator()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        const QString texts = forms::singleToText(224.5f) + ' ' + forms::singleToText(1.5e8f);
        // Put back before the comparison, because a failing QCOMPARE returns at once and would
        // leave German set for the tests that follow.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(texts, QString("224,5 1,5E+08"));
    }

    void dateText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        // An hour past noon tells a 12-hour clock from a 24-hour one, and the single-digit minute
        // and second show the padding.
        const QTime afternoon(15, 4, 5);
        // The zone stands last, first, in parentheses, or after quoted text in these locales.
        QTest::newRow("C") << "C" << afternoon << "9 Mar 2024 15:04:05";
        QTest::newRow("en_US") << "en_US" << afternoon << "3/9/24 3:04:05 PM";
        QTest::newRow("de_DE") << "de_DE" << afternoon << "09.03.24 15:04:05";
        QTest::newRow("zh_CN") << "zh_CN" << afternoon << "2024/3/9 15:04:05";
        QTest::newRow("es_ES") << "es_ES" << afternoon << "9/3/24 15:04:05";
        QTest::newRow("bg_BG") << "bg_BG" << afternoon
                               << QString::fromUtf8("9.03.24 г. 15:04:05 ч.");
        // One second is enough to bring the time back; only exact midnight leaves the date alone.
        QTest::newRow("one second past midnight") << "C" << QTime(0, 0, 1) << "9 Mar 2024 00:00:01";
        QTest::newRow("midnight: the date alone") << "C" << QTime(0, 0) << "9 Mar 2024";
        QTest::newRow("midnight, en_US") << "en_US" << QTime(0, 0) << "3/9/24";
    }
    void dateText()
    {
        QFETCH(QString, locale);
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        // Set only around the conversion, and put back before the comparison can leave the
        // function.
        QLocale::setDefault(QLocale(locale));
        const QString text = forms::dateToText(QDateTime(QDate(2024, 3, 9), time));
        QLocale::setDefault(QLocale::c());
        QCOMPARE(text, expected);
    }

    // The pane is 453 x 389, and a picture that does not fit is shrunk to a box of 449 x 385. For
    // 1024 x 768 the width becomes 449 and the height 768 * 449 / 1024 = 336.75.
    void autoFit_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("expected");
        QTest::addColumn<bool>("stretch");
        QTest::newRow("wide") << QSizeF(600, 300) << QSizeF(449, 224.5) << true;
        QTest::newRow("tall") << QSizeF(300, 600) << QSizeF(192.5, 385) << true;
        QTest::newRow("1024x768") << QSizeF(1024, 768) << QSizeF(449, 336.75) << true;
        // Whether to shrink is decided by the pane, not by the smaller box: 451 is over 449 but
        // within 453, so the picture keeps its size.
        QTest::newRow("wider than box, not than pane")
            << QSizeF(451, 200) << QSizeF(451, 200) << false;
        QTest::newRow("small") << QSizeF(100, 100) << QSizeF(100, 100) << false;
        QTest::newRow("as large as the pane") << QSizeF(453, 389) << QSizeF(453, 389) << false;
        // One pixel over the pane brings the picture down to the box: 454 becomes 449 and 227
        // becomes 224.5.
        QTest::newRow("one wider than the pane") << QSizeF(454, 227) << QSizeF(449, 224.5) << true;
        QTest::newRow("one taller than the pane") << QSizeF(78, 390) << QSizeF(77, 385) << true;
        // Shrunk by width to 449 x 449, still taller than the pane: by height as well.
        QTest::newRow("both") << QSizeF(1000, 1000) << QSizeF(385, 385) << true;
    }
    void autoFit()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, expected);
        QFETCH(bool, stretch);
        // The leading :: is needed, since inside the class the plain name finds this test slot
        // instead of the function under test.
        const FittedSize fit = ::autoFit(float(picture.width()), float(picture.height()), 453, 389);
        QCOMPARE(fit.width, float(expected.width()));
        QCOMPARE(fit.height, float(expected.height()));
        QCOMPARE(fit.stretch, stretch);
    }

    // On an 800 x 600 screen a picture is shrunk by the side that exceeds most, with no margin:
    // 500 x 2000 is scaled by 600 / 2000 to 150 x 600. A smaller one is not enlarged.
    void screenFit_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("1600x1200") << QSizeF(1600, 1200) << QSizeF(800, 600);
        QTest::newRow("400x300") << QSizeF(400, 300) << QSizeF(400, 300);
        QTest::newRow("2000x500") << QSizeF(2000, 500) << QSizeF(800, 200);
        QTest::newRow("500x2000") << QSizeF(500, 2000) << QSizeF(150, 600);
    }
    void screenFit()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, expected);
        const FittedSize fit
            = ::screenFit(float(picture.width()), float(picture.height()), 800, 600);
        QCOMPARE(QSizeF(fit.width, fit.height), expected);
    }

    // No step when the picture is as wide as the pane or narrower. Otherwise the hidden part is
    // spread over the bar: 1000 - 453 = 547, divided by 32747, which is 20 less than the maximum
    // passed in.
    void scrollStep()
    {
        QCOMPARE(::scrollStep(453, 453, 32767), 0.0f);
        QCOMPARE(::scrollStep(100, 453, 32767), 0.0f);
        QCOMPARE(::scrollStep(1000, 453, 32767), (1000.0f - 453.0f) / 32747.0f);
    }

    void namePattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        // Parts are parted by semicolons, and one match is enough. The mixed case in the list must
        // not matter, nor must the case of the name.
        const QString all = "*.bmp;*.gif;*.jpg;*.ico;*.cur;*.Rle;*.Dib;*.Wmf;*.Emf";
        QTest::newRow("upper-case extension") << all << "PHOTO.JPG" << true;
        QTest::newRow("mixed case") << all << "a.Wmf" << true;
        QTest::newRow("rle") << all << "x.rle" << true;
        QTest::newRow("not listed") << all << "notes.txt" << false;
        QTest::newRow("jpg is not jpeg") << "*.jpeg"
                                         << "a.jpg" << false;
        // A part must match the whole name, not just occur in it.
        QTest::newRow("extension inside the name") << all << "a.bmp.txt" << false;
        // The star may stand for nothing at all.
        QTest::newRow("dot-named") << "*.gif"
                                   << ".gif" << true;
        QTest::newRow("question mark") << "img?.gif"
                                       << "img1.gif" << true;
        QTest::newRow("question mark needs a character") << "img?.gif"
                                                         << "img.gif" << false;
        // Needs a matcher that can try again: each star may have to take in more characters before
        // the rest of the pattern fits.
        QTest::newRow("several stars") << "*a*b*"
                                       << "xxaxxbxx" << true;
        // Blanks around a part are not part of it; kept, they would stop "*.gif" from matching.
        QTest::newRow("blank around parts") << " *.bmp ; *.gif"
                                            << "a.gif" << true;
    }
    void namePattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(forms::NamePattern(pattern).matches(name), matches);
    }

    // Case is ignored and runs of digits compare by value, so 2 comes before 10. "Img2" and
    // "img002" have equal numbers, and the one with leading zeros comes later.
    void naturalOrder()
    {
        QStringList names { "img10.jpg", "Img2.jpg", "img1.jpg", "b.gif", "A.gif", "img002.jpg" };
        std::sort(names.begin(), names.end(), forms::naturalLess);
        QCOMPARE(names,
            QStringList({ "A.gif", "b.gif", "img1.jpg", "Img2.jpg", "img002.jpg", "img10.jpg" }));
        // std::sort needs a strict order, in which nothing is less than itself.
        QVERIFY(!forms::naturalLess("a", "a"));
        QVERIFY(forms::naturalLess("a", "ab"));
        // 20 digits against 21: both numbers are too large for 64 bits, so turning the digits into
        // an integer would go wrong here.
        QVERIFY(forms::naturalLess("x99999999999999999999", "x100000000000000000000"));
    }

    void joinPath()
    {
        // The root already ends in a slash and must not gain a second one.
        QCOMPARE(::joinPath("/", "a.bmp"), QString("/a.bmp"));
        QCOMPARE(::joinPath("/home/u", "a.bmp"), QString("/home/u/a.bmp"));
    }

    void mountTable()
    {
        // A backslash with three octal digits stands for one byte: 040 is 32, a blank. With just
        // two digits, as in the next check, the text stays as it is.
        QCOMPARE(forms::decodeMountField("/media/my\\040disk"), QString("/media/my disk"));
        QCOMPARE(forms::decodeMountField("/end\\04"), QString("/end\\04"));
        QVERIFY(forms::isBrowsableMountPoint("/"));
        QVERIFY(forms::isBrowsableMountPoint("/media/usb"));
        QVERIFY(forms::isBrowsableMountPoint("/run/media/u/stick"));
        QVERIFY(forms::isBrowsableMountPoint("/home"));
        QVERIFY(!forms::isBrowsableMountPoint("/proc"));
        // The place must end at a slash or at the end of the name; sharing its first letters is
        // not enough.
        QVERIFY(!forms::isBrowsableMountPoint("/mediaX"));
    }

    // The mount points a table gives as drives, whatever blanks part its fields.
    void mountTableLines_data()
    {
        // The root stands first in the expected drives of each row, even though none of these
        // tables lists it.
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QStringList>("drives");
        QTest::newRow("tabs and runs of blanks")
            << QByteArray("/dev/a\t/media/x  vfat rw 0 0\n  /dev/b\t\t/mnt/y ext4 rw 0 0\n")
            << QStringList { "/", "/media/x", "/mnt/y" };
        QTest::newRow("escapes") << QByteArray("/dev/a /media/my\\040disk vfat rw 0 0\n"
                                               "/dev/b /mnt/back\\134slash ext4 rw 0 0\n")
                                 << QStringList { "/", "/media/my disk", "/mnt/back\\slash" };
        // Three ways to be no escape: 9 is not an octal digit, 400 is 256 and too large for a
        // byte, and the last one ends after two digits.
        QTest::newRow("escapes that are none stay as written")
            << QByteArray("/dev/a /mnt/a\\09x ext4 0 0\n/dev/b /mnt/b\\400 ext4 0 0\n"
                          "/dev/c /mnt/end\\04")
            << QStringList { "/", "/mnt/a\\09x", "/mnt/b\\400", "/mnt/end\\04" };
        // A line with a single field names no mount point and is passed over, while a last line
        // without a newline still counts.
        QTest::newRow("short, empty and unended lines, carriage returns")
            << QByteArray("/dev/lonely\n\n \t\n/dev/a /mnt/crlf ext4 rw 0 0\r\n/dev/b /mnt/last")
            << QStringList { "/", "/mnt/crlf", "/mnt/last" };
        QTest::newRow("only the places a person browses")
            << QByteArray("proc /proc proc rw 0 0\n/dev/a /mediaX ext4 rw 0 0\n"
                          "/dev/b /home ext4 rw 0 0\n/dev/c /run/media/u/stick vfat rw 0 0\n")
            << QStringList { "/", "/home", "/run/media/u/stick" };
        // Read a page at a time: a long table is read to its end, and to 1 MB at most.
        const QByteArray filler
            = QByteArray("tmpfs /run/user/1000/doc tmpfs rw 0 0\n").repeated(300);
        QTest::newRow("a table of many pages") << QByteArray(
            "/dev/a /mnt/first ext4 rw 0 0\n" + filler + "/dev/b /mnt/last ext4 rw 0 0\n")
                                               << QStringList { "/", "/mnt/first", "/mnt/last" };
        // 100 fillers are 1140000 bytes, over the 1048576 of 1 MB, so the line for /mnt/past lies
        // beyond the limit and must not show.
        QTest::newRow("past 1 MB")
            << QByteArray(filler.repeated(100) + "/dev/b /mnt/past ext4 rw 0 0\n")
            << QStringList { "/" };
    }
    void mountTableLines()
    {
        QFETCH(QByteArray, table);
        QFETCH(QStringList, drives);
        QTemporaryDir dir;
        QFile file(dir.filePath("mounts"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(table);
        // Closing writes out what is still buffered, so the table is complete on disk before it is
        // read.
        file.close();
        QStringList points;
        for (const forms::Drive& drive : forms::DriveTable(file.fileName()).drives())
            points << drive.mountPoint;
        QCOMPARE(points, drives);
    }

    // The drives follow the mount table as it is at each call: one mounted or gone since the
    // last call is there or gone at the next.
    void drivesFollowTheTable()
    {
        QTemporaryDir dir;
        const QString table = dir.filePath("mounts");
        // Truncating matters when the shorter table follows the longer one, or the old end would
        // stay. The file is closed, and so written out, when the lambda returns.
        const auto write = [&table](const QByteArray& text) {
            QFile file(table);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        };
        const auto mountPoints = [](const forms::DriveTable& drives) {
            QStringList points;
            for (const forms::Drive& drive : drives.drives())
                points << drive.mountPoint;
            return points;
        };
        // Made once and before the file exists, so each list below has to come from a later read
        // by the same object.
        const forms::DriveTable drives(table);
        write("/dev/a / ext4 rw 0 0\n");
        QCOMPARE(mountPoints(drives), QStringList({ "/" }));
        write("/dev/a / ext4 rw 0 0\n/dev/b /media/usb vfat rw 0 0\n");
        QCOMPARE(mountPoints(drives), QStringList({ "/", "/media/usb" }));
        // Asked again with nothing written in between: the answer must neither change nor gain
        // doubles.
        QCOMPARE(mountPoints(drives), QStringList({ "/", "/media/usb" }));
        write("/dev/a / ext4 rw 0 0\n");
        QCOMPARE(mountPoints(drives), QStringList({ "/" }));
    }

    // The kernel's own table, read again only once it tells of a change, still gives the
    // drives as they are after each mount and unmount.
    void drivesFollowTheKernelsTable()
    {
        // In a child: a process of one thread may have a mount namespace of its own.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // _exit ends the child without running the exit handlers and buffered output it inherited
        // from the test program, and without going on to the remaining tests.
        if (child == 0)
            ::_exit(followMountAndUnmount());
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit status to read, so this comes before WEXITSTATUS.
        QVERIFY(WIFEXITED(status));
        // Tested before the comparison with 0, so a system that forbids mounting skips the test
        // rather than failing it. Otherwise a status of 1 to 3 names the step that failed.
        if (WEXITSTATUS(status) == cannotMount)
            QSKIP("No mount namespace of its own can be made here (it needs root)");
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

// No widget is made here, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(RulesTest)
#include "tst_rules.moc"
