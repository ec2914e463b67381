/*
 * Sends every alert and open panel either to the test responder or to a real Qt dialog built on
 * the main thread. While AlertResponder is enabled, each request's title is looked up in per-title
 * queues of scripted answers kept in one mutex-guarded state. An unscripted title is recorded and
 * passed to the handler, and the request answers its last button or no paths. Otherwise the modal
 * calls block while the main thread runs the dialog. The sheet calls return at once; the dialog's
 * finished signal maps the click to an answer, deletes the dialog and calls the completion.
 */
#include "Alerts.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "Threads.h"

namespace platform {

namespace {

// ---- scripted answers ------------------------------------------------------

struct ResponderState {
    // Guards every field below; take releases it before calling the handler.
    std::mutex mutex;
    bool enabled = false;
    std::function<void(const std::string&)> onUnscripted;
    // Answers per title, first in first out; a title's entry is erased once its deque empties, so
    // only titles with answers left are kept.
    std::map<std::string, std::deque<AlertResponder::Scripted>> queued;
    // Every title passed to take, scripted or not, in order; enable and disable both clear it.
    std::vector<std::string> shown;
};

// Function-local static: made on first use, with initialization the language makes thread-safe.
ResponderState& responder() {
    static ResponderState state;
    return state;
}

// Both the real box and the unscripted answer number buttons from this list, so a return code
// means the same button in either.
std::vector<std::string> buttonTitles(const AlertSpec& request) {
    if (request.buttons.empty()) return {"OK"};
    return request.buttons;
}

// What an alert nobody scripted answers: its last button, usually "Cancel",
// so a forgotten script never confirms something destructive.
int unscriptedAlertAnswer(const AlertSpec& request) {
    // E.g. buttons {"Delete", "Cancel"} give 1000 + 2 - 1 = 1001, "Cancel"; no buttons give 1000,
    // the lone "OK".
    return AlertFirstButtonReturn + int(buttonTitles(request).size()) - 1;
}

int scriptedAlertAnswer(const AlertSpec& request) {
    // A scripted returnCode is passed on as given, without checking it against the button count.
    if (auto answer = AlertResponder::take(request.title)) return answer->returnCode;
    return unscriptedAlertAnswer(request);
}

std::vector<std::filesystem::path> scriptedPanelAnswer(const OpenPanelSpec& request) {
    if (auto answer = AlertResponder::take(request.title)) return answer->paths;
    // An unscripted panel answers empty, exactly as a cancelled one does.
    return {};
}

// ---- real dialogs ----------------------------------------------------------

struct MessageBoxWithButtons {
    QMessageBox* box;
    // In title order, so the button at index i answers AlertFirstButtonReturn + i.
    std::vector<QAbstractButton*> buttons;
};

MessageBoxWithButtons makeMessageBox(const AlertSpec& request, QWidget* parent) {
    // The caller owns the box: runModal deletes it, a sheet deletes it later from its finished
    // slot.
    auto* box = new QMessageBox(parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(request.title));
    box->setInformativeText(QString::fromStdString(request.informativeText));
    // The informative text's label follows the box's format only when it
    // exists before the format is set.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        // A box as narrow as its title would break a long line inside a name
        // or path; each line gets its own width, up to a readable measure.
        int widest = 0;
        const QFontMetrics metrics(informative->font());
        for (const QString& line : informative->text().split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        informative->setMinimumWidth(std::min(widest + 2, 520));
    }
    switch (request.style) {
    case AlertSpec::Style::Warning: box->setIcon(QMessageBox::Warning); break;
    case AlertSpec::Style::Informational: box->setIcon(QMessageBox::Information); break;
    case AlertSpec::Style::Critical: box->setIcon(QMessageBox::Critical); break;
    }
    MessageBoxWithButtons result{box, {}};
    const std::vector<std::string> titles = buttonTitles(request);
    QAbstractButton* escape = nullptr;
    for (size_t i = 0; i < titles.size(); ++i) {
        const QString text = QString::fromStdString(titles[i]);
        const bool isCancel = text.compare("Cancel", Qt::CaseInsensitive) == 0;
        // The first button accepts even when titled "Cancel"; any other "Cancel" rejects, and the
        // rest are actions.
        const QMessageBox::ButtonRole role = i == 0   ? QMessageBox::AcceptRole
                                             : isCancel ? QMessageBox::RejectRole
                                                        : QMessageBox::ActionRole;
        QPushButton* button = box->addButton(text, role);
        // A defaultButton outside the list matches no index, so no default is set here.
        if (int(i) == request.defaultButton) box->setDefaultButton(button);
        // With several "Cancel" buttons, the last one becomes the escape button.
        if (isCancel) escape = button;
        result.buttons.push_back(button);
    }
    // Escape answers "Cancel" as on the Mac; without one, the last button.
    box->setEscapeButton(escape ? escape : result.buttons.back());
    return result;
}

int answerOf(const MessageBoxWithButtons& made) {
    QAbstractButton* clicked = made.box->clickedButton();
    for (size_t i = 0; i < made.buttons.size(); ++i)
        if (made.buttons[i] == clicked) return AlertFirstButtonReturn + int(i);
    // No click found, including a box closed without one, answers the last button, the same as an
    // unscripted alert.
    return AlertFirstButtonReturn + int(made.buttons.size()) - 1;
}

// Qt's file dialog picks files or folders, never both at once. This one
// lists both and takes whatever exists: the items chosen in the list, or a
// path typed or pasted into its name field. (Double-clicking a folder still
// opens it.) Qt's own widgets, so the field is always there.
class FileOrFolderDialog : public QFileDialog {
public:
    // The filter lists files and folders alike, hidden and system entries included; only single or
    // multiple selection varies.
    FileOrFolderDialog(const OpenPanelSpec& request, QWidget* parent)
        : QFileDialog(parent, QString::fromStdString(request.title)) {
        setOption(QFileDialog::DontUseNativeDialog, true);
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    void accept() override {
        const QStringList files = selectedFiles();
        const bool allThere = !files.isEmpty() && std::all_of(files.begin(), files.end(), [](const QString& f) {
            return QFileInfo::exists(f);
        });
        // A chosen folder is an answer here, not a place to go.
        if (allThere) {
            QDialog::accept();
            return;
        }
        // Anything else, such as a typed name that does not exist, goes through QFileDialog's own
        // handling.
        QFileDialog::accept();
    }
};

QDialog* makeFileDialog(const OpenPanelSpec& request, QWidget* parent) {
    QFileDialog* dialog = nullptr;
    // Neither kind chosen falls to the last branch and picks files; multiple selection is only
    // offered in the file modes.
    if (request.chooseFiles && request.chooseDirectories) {
        dialog = new FileOrFolderDialog(request, parent);
    } else {
        dialog = new QFileDialog(parent, QString::fromStdString(request.title));
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        if (request.chooseDirectories && !request.chooseFiles) {
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly, true);
        } else {
            dialog->setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                             : QFileDialog::ExistingFile);
        }
    }
    if (!request.prompt.empty()) dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    // An empty directory opens at the home folder.
    dialog->setDirectory(request.directory.empty() ? QDir::homePath()
                                                   : QString::fromStdString(request.directory.string()));
    dialog->resize(720, 460);
    return dialog;
}

std::vector<std::filesystem::path> selectedPaths(QDialog* dialog) {
    std::vector<std::filesystem::path> paths;
    // Both dialog kinds made above are QFileDialogs; any other dialog answers no paths.
    if (auto* files = qobject_cast<QFileDialog*>(dialog))
        for (const QString& file : files->selectedFiles()) paths.emplace_back(file.toStdString());
    return paths;
}

}  // namespace

// ---- AlertResponder --------------------------------------------------------

void AlertResponder::enable(std::function<void(const std::string& title)> onUnscripted) {
    ResponderState& state = responder();
    std::lock_guard lock(state.mutex);
    state.enabled = true;
    state.onUnscripted = std::move(onUnscripted);
    // Answers and history from an earlier run are dropped, so nothing scripted before leaks into
    // the new run.
    state.queued.clear();
    state.shown.clear();
}

void AlertResponder::disable() {
    ResponderState& state = responder();
    std::lock_guard lock(state.mutex);
    state.enabled = false;
    state.onUnscripted = nullptr;
    state.queued.clear();
    state.shown.clear();
}

bool AlertResponder::isEnabled() {
    ResponderState& state = responder();
    std::lock_guard lock(state.mutex);
    return state.enabled;
}

void AlertResponder::script(const std::string& title, Scripted answer) {
    ResponderState& state = responder();
    std::lock_guard lock(state.mutex);
    // The same title scripted twice answers its next two dialogs in that order.
    state.queued[title].push_back(std::move(answer));
}

std::vector<std::string> AlertResponder::shownTitles() {
    ResponderState& state = responder();
    std::lock_guard lock(state.mutex);
    return state.shown;
}

std::optional<AlertResponder::Scripted> AlertResponder::take(const std::string& title) {
    ResponderState& state = responder();
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(state.mutex);
        // Recorded before the lookup, so shownTitles lists unscripted dialogs too.
        state.shown.push_back(title);
        auto found = state.queued.find(title);
        if (found != state.queued.end() && !found->second.empty()) {
            Scripted answer = std::move(found->second.front());
            found->second.pop_front();
            if (found->second.empty()) state.queued.erase(found);
            return answer;
        }
        // Copied under the lock so an enable or disable on another thread cannot change it while
        // it runs.
        handler = state.onUnscripted;
    }
    // Outside the lock: the handler may well look at the responder itself.
    if (handler) handler(title);
    return std::nullopt;
}

// ---- Alerts ----------------------------------------------------------------

int Alerts::runModal(const AlertSpec& request, QWidget* parent) {
    // A scripted alert never reaches the main thread.
    if (AlertResponder::isEnabled()) return scriptedAlertAnswer(request);
    int answer = unscriptedAlertAnswer(request);
    // The lambda captures request, parent and answer by reference, so it must have run before this
    // frame returns; the sheet versions copy what they use and pass false.
    performOnMainThread(
        [&] {
            MessageBoxWithButtons made = makeMessageBox(request, parent);
            made.box->exec();
            answer = answerOf(made);
            // Deleted only after answerOf, which reads the box's clicked button.
            delete made.box;
        },
        true);
    return answer;
}

void Alerts::beginSheet(const AlertSpec& request, QWidget* window, std::function<void(int)> done) {
    if (AlertResponder::isEnabled()) {
        // Answered on a later turn of the main loop, as a real sheet would be.
        const int answer = scriptedAlertAnswer(request);
        // The title is taken now, so shownTitles records it at once even though done runs later.
        dispatchAsyncMain([done = std::move(done), answer] {
            if (done) done(answer);
        });
        return;
    }
    // A QPointer turns null if the window is destroyed before the lambda runs; the box then has no
    // parent and is application-modal.
    QPointer<QWidget> guardedWindow(window);
    performOnMainThread(
        [request, guardedWindow, done = std::move(done)]() mutable {
            MessageBoxWithButtons made = makeMessageBox(request, guardedWindow.data());
            made.box->setWindowModality(guardedWindow ? Qt::WindowModal : Qt::ApplicationModal);
            // The slot holds its own copy of made and lives on the box, so the connection goes
            // away with it.
            QObject::connect(made.box, &QDialog::finished, made.box, [made, done = std::move(done)](int) {
                const int answer = answerOf(made);
                // deleteLater, not delete: the box is still emitting its own finished signal here.
                made.box->deleteLater();
                if (done) done(answer);
            });
            // open() returns at once, unlike exec(), which keeps the sheet non-blocking.
            made.box->open();
        },
        false);
}

std::vector<std::filesystem::path> Alerts::runOpenPanel(const OpenPanelSpec& request, QWidget* parent) {
    if (AlertResponder::isEnabled()) return scriptedPanelAnswer(request);
    std::vector<std::filesystem::path> paths;
    performOnMainThread(
        [&] {
            QDialog* dialog = makeFileDialog(request, parent);
            // Only an accepted dialog's selection counts; a rejected one answers empty.
            if (dialog->exec() == QDialog::Accepted) paths = selectedPaths(dialog);
            delete dialog;
        },
        true);
    return paths;
}

void Alerts::beginOpenPanelSheet(const OpenPanelSpec& request, QWidget* window,
                                 std::function<void(std::vector<std::filesystem::path>)> done) {
    if (AlertResponder::isEnabled()) {
        // Taken now, delivered on a later turn of the main loop, as beginSheet does for alerts.
        auto paths = scriptedPanelAnswer(request);
        dispatchAsyncMain([done = std::move(done), paths = std::move(paths)] {
            if (done) done(paths);
        });
        return;
    }
    QPointer<QWidget> guardedWindow(window);
    performOnMainThread(
        [request, guardedWindow, done = std::move(done)]() mutable {
            QDialog* dialog = makeFileDialog(request, guardedWindow.data());
            dialog->setWindowModality(guardedWindow ? Qt::WindowModal : Qt::ApplicationModal);
            // As in beginSheet: the slot lives on the dialog and deletes it later, after reading
            // the selection.
            QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
                std::vector<std::filesystem::path> paths;
                if (result == QDialog::Accepted) paths = selectedPaths(dialog);
                dialog->deleteLater();
                if (done) done(paths);
            });
            dialog->open();
        },
        false);
}

}  // namespace platform
