// SPDX-License-Identifier: GPL-2.0-or-later
// End to end, as a user installs it: the Debian package built from this build, checked by
// Debian's own tools (its name, version, computed dependencies, files and lintian), then, as
// root, installed with apt, its viewer started from the installed desktop entry's command
// with a JPEG and an EMF, and removed again leaving none of its files behind.

#include "tests/e2e/xharness.h"
#include "tests/support/e2e.h"
#include "tests/support/testhome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

namespace {

// Builds the package once into a temporary folder and lets each test read that one .deb through
// its path in `deb_`. Outside tools go through `run`, which hands back exit status and output, so
// the tests judge what the packaging tools print rather than parse the archive themselves. The
// install test changes the machine itself, and the `installedByUs_` flag carries that fact to the
// final cleanup.
const QString packageName = QStringLiteral("lumora-viewer");

// A default-made Run stands for failure: status -1 with both texts empty, so a check for `status
// == 0` or for some expected output fails without a separate error path.
struct Run
{
    int status = -1; // -1: did not start, crashed or took too long
    QString out;
    QString err;
};

// Starts the program directly, without a shell, so arguments need no quoting. Waits up to five
// minutes by default (300000 ms); on a timeout the QProcess destructor kills what still runs.
Run run(const QString& program, const QStringList& arguments, int timeoutMs = 300000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

bool have(const char* tool)
{
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

// Looks at the full status, not just whether dpkg knows the name: a package removed with its
// configuration left reads "deinstall ok config-files" and does not count as installed.
bool isInstalled()
{
    return run("dpkg-query", { "-W", "-f=${Status}", packageName })
        .out.contains("install ok installed");
}

} // namespace

// Qt Test runs initTestCase first, the tests in the order they are declared, and cleanupTestCase
// last.
class E2ePackage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* tool : { "dpkg-buildpackage", "dpkg-deb", "dpkg-shlibdeps" }) {
            // A skip here in initTestCase skips the tests of the whole class, as they have no
            // package to look at.
            if (!have(tool))
                QSKIP(qPrintable(QString("%1 is not installed: no package is built").arg(tool)));
        }
        QVERIFY(out_.isValid());
        const Run built = run(
            LUMORA_CPACK, { "--config", LUMORA_BUILD_DIR "/CPackConfig.cmake", "-B", out_.path() });
        QVERIFY2(built.status == 0, qPrintable(built.out + built.err));
        const QString arch = run("dpkg", { "--print-architecture" }).out.trimmed();
        // The name is put together as name_version_architecture, so on amd64 it ends in
        // "_amd64.deb". If cpack names the file otherwise, the check below fails and lists what
        // the folder holds.
        deb_ = out_.filePath(QStringLiteral("%1_%2_%3.deb").arg(packageName, LUMORA_VERSION, arch));
        QVERIFY2(QFile::exists(deb_), qPrintable(QDir(out_.path()).entryList().join(' ')));
    }

    void fieldsAndFiles()
    {
        const auto field = [this](const QString& name) {
            return run("dpkg-deb", { "--field", deb_, name }).out.trimmed();
        };
        QCOMPARE(field("Package"), packageName);
        QCOMPARE(field("Version"), QString(LUMORA_VERSION));
        // Computed from the binaries, beside the plugins and tools they load or run.
        const QString depends = field("Depends");
        // A substring is enough, since dpkg-shlibdeps usually adds a version bound, as in "libc6
        // (>= 2.36)".
        for (const char* needed :
            { "libqt6widgets6", "libjpeg62-turbo", "libc6", "qt6-qpa-plugins" })
            QVERIFY2(depends.contains(needed), qPrintable(depends));

        const QStringList files = packagedFiles();
        for (const char* path :
            { "/usr/bin/lumora-viewer", "/usr/libexec/lumora-viewer/lumora-metafile",
                "/usr/share/applications/lumora-viewer.desktop",
                "/usr/share/icons/hicolor/scalable/apps/lumora-viewer.svg",
                "/usr/share/metainfo/org.lumora.viewer.metainfo.xml",
                "/usr/share/man/man1/lumora-viewer.1.gz", "/usr/share/doc/lumora-viewer/copyright",
                "/usr/share/doc/lumora-viewer/changelog.gz" })
            QVERIFY2(files.contains(path), path);
    }

    void lintianFindsNoError()
    {
        if (!have("lintian"))
            QSKIP("lintian is not installed (scripts/install-deps.sh installs it)");
        const Run checked = run("lintian", { "--no-tag-display-limit", deb_ });
        // Only lines starting with "E: " fail the test; warnings and notes pass.
        const QStringList errors
            = (checked.out + checked.err).split('\n').filter(QRegularExpression("^E: "));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    void installedShowsPicturesAndRemovesCleanly()
    {
        if (geteuid() != 0 || !have("apt-get"))
            QSKIP("installing a package needs root and apt-get");
        // Must come before the install: the test ends by purging the package, which would take
        // away a copy the machine's user had installed.
        if (isInstalled())
            QSKIP("lumora-viewer is installed on this machine already: it is left alone");
        const QStringList files = packagedFiles();

        const Run installed = run("apt-get",
            { "-o", "DPkg::Lock::Timeout=600", "install", "-y", "--no-install-recommends", deb_ });
        // Asked of dpkg and stored before the check, because a failing QVERIFY2 leaves the
        // function at once and cleanupTestCase then relies on the flag.
        installedByUs_ = isInstalled();
        QVERIFY2(installedByUs_, qPrintable(installed.out + installed.err));
        // The system's trigger made the file types known.
        QVERIFY(fileContents("/usr/share/applications/mimeinfo.cache")
                    .contains(packageName.toUtf8() + ".desktop"));

        XSession session;
        const QString error = session.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        TestHome home;
        const QString pictures = home.path() + "/Pictures";
        QVERIFY(QDir().mkpath(pictures));
        QImage photo(320, 200, QImage::Format_RGB32);
        photo.fill(QColor(40, 90, 160));
        QVERIFY(photo.save(pictures + "/photo.jpg"));
        QVERIFY(QFile::copy(METAFILE_FIXTURES "/frame.emf", pictures + "/drawing.emf"));
        // The desktop entry's command, as the menu runs it.
        const QString exec = desktopExec("/usr/share/applications/lumora-viewer.desktop");
        // The loop below puts the picture's path in place of %f by hand, so the command must have
        // exactly this form.
        QCOMPARE(exec, QString("lumora-viewer %f"));
        for (const QString& name : { QString("photo.jpg"), QString("drawing.emf") }) {
            // Looked up in /usr/bin alone, so the installed program is started and not one found
            // elsewhere on PATH.
            auto viewer = session.launch(
                QStandardPaths::findExecutable(exec.section(' ', 0, 0), { "/usr/bin" }),
                { pictures + '/' + name }, home.path());
            // The title is matched as a regular expression, so the dots in "photo.jpg" and in the
            // path are escaped.
            const QString title = e2e::titlePrefix + pictures + '/' + name;
            QVERIFY2(!session
                          .waitForWindows(
                              viewer->pid(), QRegularExpression::escape(title), e2e::timeoutMs)
                          .empty(),
                qPrintable(name));
            // No failure box beside it.
            QVERIFY(session.windows(viewer->pid(), e2e::messageBox).empty());
            // Ended before the next picture: a start beside a running copy hands its file over and
            // exits, so no window would appear under the new pid.
            viewer->kill();
        }
        session.stop();

        const Run removed = run(
            "apt-get", { "-o", "DPkg::Lock::Timeout=600", "remove", "--purge", "-y", packageName });
        installedByUs_ = isInstalled();
        QVERIFY2(!installedByUs_, qPrintable(removed.out + removed.err));
        QStringList left;
        // The list was read from the .deb before the install, so it does not depend on dpkg's
        // records, which are gone by now.
        for (const QString& file : files) {
            if (QFileInfo::exists(file))
                left << file;
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
        QVERIFY(!fileContents("/usr/share/applications/mimeinfo.cache")
                     .contains(packageName.toUtf8() + ".desktop"));
    }

    void cleanupTestCase()
    {
        // Reached with the flag set when a check failed between install and removal; after a
        // normal run it is false again and nothing is done.
        if (installedByUs_)
            run("apt-get",
                { "-o", "DPkg::Lock::Timeout=600", "remove", "--purge", "-y", packageName });
    }

private:
    // The package's files (not its folders), as absolute paths.
    QStringList packagedFiles() const
    {
        QStringList files;
        for (const QString& line : run("dpkg-deb", { "--contents", deb_ }).out.split('\n')) {
            // The listing looks like that of `ls -l`: regular files start with '-', folders with
            // 'd'. The path is the text after the last space, which relies on packaged paths
            // having no spaces.
            if (line.startsWith('-'))
                files << line.section(' ', -1).mid(1); // "./usr/bin/x" -> "/usr/bin/x"
        }
        return files;
    }

    // A file that cannot be opened reads as empty, so a missing mimeinfo.cache fails the check
    // after the install but passes the one after the removal.
    static QByteArray fileContents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString desktopExec(const QString& path)
    {
        // The first Exec line wins; `mid(5)` drops "Exec=", leaving "lumora-viewer %f".
        for (const QString& line : QString::fromUtf8(fileContents(path)).split('\n')) {
            if (line.startsWith("Exec="))
                return line.mid(5);
        }
        return {};
    }

    // Holds the built package and is deleted with the test object, so `deb_` is valid only as long
    // as this lives.
    QTemporaryDir out_;
    QString deb_;
    bool installedByUs_ = false;
};

QTEST_GUILESS_MAIN(E2ePackage)
#include "tst_e2e_package.moc"
