// The common Open and Save As dialogs over the toolkit's own (non-native)
// file dialog.  The dialog's own buttons only post commands to its handle;
// the hook, the checks of the name and the questions run from our message
// loop, which also dispatches every other window's messages meanwhile.
#include "platform/commdlg/internal.h"

#include "platform/kernel/catalogue.h"
#include "platform/user/seam.h"

#include <QAbstractFileIconProvider>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPixmapCache>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>

namespace commdlg
{

namespace
{

DWORD lastError = 0;

// A text of ours or of the caller's, as the user reads it.
QString Shown(const char *english)
{
    return QString::fromUtf8(kernel::Translate(english));
}

std::vector<FilterPair> ParseFilters(LPCSTR table)
{
    std::vector<FilterPair> pairs;
    if (!table)
        return pairs;
    for (const char *p = table; *p;) {
        FilterPair pair;
        pair.description = p;
        p += std::strlen(p) + 1;
        pair.patterns = p;
        pairs.push_back(std::move(pair));
        if (!*p)
            break;
        p += std::strlen(p) + 1;
    }
    return pairs;
}

// The toolkit takes a filter's patterns from its last parentheses, blank
// separated, and with HideNameFilterDetails shows only what comes before
// them: so the list shows the description as it stands, translated.
QString ToolkitFilter(const FilterPair &pair)
{
    if (pair.patterns == PROGRAMS_PATTERN) // the names are judged by ProgramsOnly
        return Shown(pair.description.c_str()) + " (*)";
    QStringList patterns;
    for (const QString &p :
         QString::fromLocal8Bit(pair.patterns.c_str()).split(';', Qt::SkipEmptyParts)) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            patterns << t;
    }
    if (patterns.isEmpty())
        patterns << "*";
    return Shown(pair.description.c_str()) + " (" + patterns.join(' ') + ")";
}

std::map<HWND, FileDialog *> openDialogs;

// The model hands a big folder over in batches, a second apart, sorts all it
// holds after each one, and the list lays itself out again each time.  So
// the files of the folder first shown stay out of the list until the folder
// has been read whole, then are sorted and laid out once; its folders show
// at once.  Going to another folder first lists files as usual.  Whatever
// else is changed in the filter meanwhile (hidden files shown) is kept.
void ListFilesOnceRead(QFileSystemModel *model)
{
    if (!(model->filter() & QDir::Files))
        return;
    model->setFilter(model->filter() & ~QDir::Files);
    auto read = std::make_shared<QMetaObject::Connection>();
    auto moved = std::make_shared<QMetaObject::Connection>();
    const auto listFiles = [model, read, moved] {
        QObject::disconnect(*read);
        QObject::disconnect(*moved);
        model->setFilter(model->filter() | QDir::Files);
    };
    *read = QObject::connect(model, &QFileSystemModel::directoryLoaded, model,
                             [model, listFiles](const QString &path) {
                                 if (QDir(path) == QDir(model->rootPath()))
                                     listFiles();
                             });
    *moved = QObject::connect(model, &QFileSystemModel::rootPathChanged, model, listFiles);
}

// The toolkit's dialog keeps a settings file of its own (the folder it last
// showed, a history, its layout) and opens that folder first, however big.
// Ours opens only the folder it is asked for and keeps nothing, so the
// toolkit's settings are read from and written to a place that cannot hold
// a file.  Nothing else here keeps settings through the toolkit.
void KeepNoToolkitSettings()
{
    static const bool kept = [] {
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
                QSettings::setPath(format, scope, "/dev/null");
        return true;
    }();
    (void)kept;
}

// A cell's width for this text, as the view's delegate measures it.
int CellWidth(const QTreeView *tree, const QString &text, bool withIcon)
{
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    if (withIcon) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        const int side = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
        option.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(side, side);
    }
    return tree->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), tree).width();
}

// The type the list shows: named from the extension (from the last "."),
// not looked up.
QString KindName(bool folder, const QString &extension)
{
    if (folder)
        // Translators: the file dialog's Type column.
        return Shown(N_("Folder"));
    if (extension.isEmpty())
        // Translators: the file dialog's Type column, for a file without an extension.
        return Shown(N_("File"));
    // Translators: the file dialog's Type column; %s is the extension in capitals ("WAV").
    const char *kind = N_("%s File");
    return QString::fromStdString(
        kernel::FormatText(kernel::Translate(kind), extension.toUpper().toUtf8().constData()));
}

} // namespace

// One icon for folders and one for files, and the type named from the
// extension: the toolkit's own provider looks up each file's type and theme
// icon, which costs seconds and megabytes in a folder of 100,000 files.
class KindIcons : public QAbstractFileIconProvider
{
public:
    KindIcons()
        : folder_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
          file_(QApplication::style()->standardIcon(QStyle::SP_FileIcon))
    {
    }

    QIcon icon(IconType type) const override { return type == Folder ? folder_ : file_; }
    QIcon icon(const QFileInfo &info) const override { return info.isDir() ? folder_ : file_; }
    QString type(const QFileInfo &info) const override
    {
        return info.isDir() ? KindName(true, {}) : KindName(false, info.suffix());
    }

private:
    QIcon folder_;
    QIcon file_;
};

ProgramsOnly::ProgramsOnly(std::function<bool()> active, QObject *parent)
    : QSortFilterProxyModel(parent), active_(std::move(active))
{
}

bool ProgramsOnly::filterAcceptsRow(int row, const QModelIndex &parent) const
{
    auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
    if (!files || !active_())
        return true;
    const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
    return info.isDir() || info.isExecutable();
}

void ProgramsOnly::Refilter()
{
    invalidateFilter();
}

FileDialog::FileDialog(OPENFILENAME *ofn, bool save, const QString &folder, KindIcons *icons)
    : QFileDialog(nullptr, QString(), folder), Ofn(ofn), Save(save)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setIconProvider(icons);
    setOption(QFileDialog::HideNameFilterDetails, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setAttribute(Qt::WA_DeleteOnClose, false);
    Pairs = ParseFilters(ofn->lpstrFilter);
    for (const FilterPair &pair : Pairs)
        Filters << ToolkitFilter(pair);
    if (!Filters.isEmpty())
        setNameFilters(Filters);
    if (auto *model = findChild<QFileSystemModel *>()) {
        ListFilesOnceRead(model);
        QObject::connect(model, &QFileSystemModel::directoryLoaded,
                         [this](const QString &path) { Loaded.insert(path); });
    }
    if (std::any_of(Pairs.begin(), Pairs.end(),
                    [](const FilterPair &p) { return p.patterns == PROGRAMS_PATTERN; })) {
        Programs = new ProgramsOnly(
            [this] {
                return !Pairs.empty() &&
                       Pairs[static_cast<std::size_t>(ChosenIndex())].patterns == PROGRAMS_PATTERN;
            },
            this);
        setProxyModel(Programs);
        QObject::connect(this, &QFileDialog::filterSelected, Programs,
                         [this] { Programs->Refilter(); });
    }
}

// Opens wide enough that the name, size, type and date of ordinary
// entries show whole: the toolkit's own widths cut a size such as
// "162 bytes" and a date with its time.
void FileDialog::FitDetailColumns()
{
    auto *tree = findChild<QTreeView *>("treeView");
    if (!tree)
        return;
    QHeaderView *header = tree->header();
    const QLocale locale = QLocale::system();
    // The types of the files the filters name.
    QStringList types{KindName(true, {})};
    for (const FilterPair &pair : Pairs)
        for (const QString &pattern : QString::fromLocal8Bit(pair.patterns.c_str()).split(';')) {
            const QString extension = pattern.trimmed().mid(2);
            if (pattern.trimmed().startsWith("*.") && !extension.contains('*') &&
                !extension.contains('?'))
                types << KindName(false, extension);
        }
    const QStringList samples[] = {
        {QStringLiteral("A tune with quite a long name.wav")},
        {locale.formattedDataSize(1023), locale.formattedDataSize(1000 * 1024 - 1),
         locale.formattedDataSize(qint64(1000) * 1024 * 1024 - 1)},
        types,
        // Two-digit days, months and hours make the widest dates.
        {locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat),
         locale.toString(QDateTime(QDate(2026, 9, 30), QTime(20, 48, 48)), QLocale::ShortFormat)},
    };
    int total = 0;
    for (int column = 0; column < 4 && column < header->count(); ++column) {
        int width = header->sectionSizeHint(column);
        for (const QString &text : samples[column])
            width = std::max(width, CellWidth(tree, text, column == 0));
        header->resizeSection(column, width);
        total += width;
    }
    listWidth_ = total + 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width();
    // What the dialog gains goes to the list, not the side bar.
    if (auto *splitter = findChild<QSplitter *>("splitter"); splitter && splitter->count() == 2) {
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
    }
}

// Only a dialog that is shown has its list laid out, to measure.
void FileDialog::showEvent(QShowEvent *e)
{
    QFileDialog::showEvent(e);
    auto *tree = findChild<QTreeView *>("treeView");
    if (!tree || listWidth_ == 0)
        return;
    const int missing = listWidth_ - tree->width();
    listWidth_ = 0; // once: later shows keep what the user made of it
    if (missing <= 0)
        return;
    const QScreen *screen = this->screen();
    const int widest = screen ? screen->availableGeometry().width() : width() + missing;
    resize(std::min(widest, width() + missing), height());
}

// F1 presses the Help button, wherever the focus is in the dialog (the
// name box keeps the key from the dialog itself).
bool FileDialog::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && HelpButton && HelpButton->isEnabled()) {
        const auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            HelpButton->click();
            return true;
        }
    }
    return QFileDialog::eventFilter(watched, e);
}

// The button presses become commands of the dialog's handle.
void FileDialog::accept()
{
    PostMessage(Handle, WM_COMMAND, IDOK, 0);
}

void FileDialog::reject()
{
    PostMessage(Handle, WM_COMMAND, IDCANCEL, 0);
}

void FileDialog::AddHelpButton()
{
    auto *box = findChild<QDialogButtonBox *>("buttonBox");
    if (!box)
        return;
    HelpButton = box->addButton(QDialogButtonBox::Help);
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    QObject::connect(HelpButton, &QPushButton::clicked,
                     [this] { PostMessage(Handle, WM_COMMAND, pshHelp, 0); });
}

int FileDialog::ChosenIndex() const
{
    if (auto *combo = findChild<QComboBox *>("fileTypeCombo"))
        if (combo->currentIndex() >= 0 && combo->currentIndex() < int(Pairs.size()))
            return combo->currentIndex();
    const int i = static_cast<int>(Filters.indexOf(selectedNameFilter()));
    return i < 0 ? 0 : i;
}

std::string FileDialog::ChosenDescription() const
{
    if (Pairs.empty())
        return "";
    return kernel::Translate(Pairs[static_cast<std::size_t>(ChosenIndex())].description.c_str());
}

QLineEdit *FileDialog::NameBox() const
{
    return findChild<QLineEdit *>("fileNameEdit");
}

void FileDialog::ClearListChoice()
{
    for (auto *view : findChildren<QAbstractItemView *>())
        if (view->selectionModel())
            view->selectionModel()->clear();
}

LRESULT FileDialog::Proc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const bool hooked = (Ofn->Flags & OFN_ENABLEHOOK) && Ofn->lpfnHook;
    if (msg != WM_COMMAND)
        return hooked ? Ofn->lpfnHook(Handle, msg, wParam, lParam) : 0;
    const int id = LOWORD(wParam);
    LRESULT consumed = 0;
    if (hooked && (id == IDOK || id == IDCANCEL || id == pshHelp))
        consumed = Ofn->lpfnHook(Handle, msg, wParam, lParam);
    if (Done || user::ModalEnded(Handle, nullptr))
        return 0;
    if (consumed)
        return 0;
    switch (id) {
    case IDOK:
        TryAccept();
        break;
    case IDCANCEL:
        Done = true;
        break;
    case pshHelp:
        SendMessage(Ofn->hwndOwner, RegisterWindowMessage(HELPMSGSTRING), Handle,
                    reinterpret_cast<LPARAM>(Ofn));
        break;
    default:
        break;
    }
    return 0;
}

int FileDialog::Ask(const QString &text, UINT style)
{
    const QByteArray bytes = text.toUtf8();
    setEnabled(false);
    const int answer =
        MessageBox(Handle, bytes.constData(), windowTitle().toUtf8().constData(), style);
    setEnabled(true);
    return answer;
}

void FileDialog::TryAccept()
{
    QLineEdit *edit = NameBox();
    const QString typed = edit ? edit->text().trimmed() : QString();
    if (typed.isEmpty())
        return;
    // Patterns typed into the box choose what the list shows, until the
    // next type is picked.
    if (typed.contains('*') || typed.contains('?')) {
        auto *model = findChild<QFileSystemModel *>();
        if (model && !typed.contains('/'))
            model->setNameFilters(typed.split(';', Qt::SkipEmptyParts));
        return;
    }
    QString path = QDir::isAbsolutePath(typed) ? typed : directory().filePath(typed);
    path = QDir::cleanPath(path);
    const QFileInfo info(path);
    if (info.isDir()) {
        setDirectory(path);
        if (edit)
            edit->clear();
        ClearListChoice();
        return;
    }
    if (Ofn->lpstrDefExt && *Ofn->lpstrDefExt && !info.fileName().contains('.'))
        path += "." + QString::fromLocal8Bit(Ofn->lpstrDefExt);
    const QFileInfo chosen(path);
    const QByteArray shownPath = path.toUtf8();
    const auto aboutPath = [&shownPath](const char *format) {
        return QString::fromStdString(
            kernel::FormatText(kernel::Translate(format), shownPath.constData()));
    };
    if ((Ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) &&
        !QFileInfo(chosen.absolutePath()).isDir()) {
        // Translators: a box of the file dialog; %s is the path typed.
        Ask(aboutPath(N_("%s\nThis folder does not exist.\nCheck the name and try again.")),
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if ((Ofn->Flags & OFN_FILEMUSTEXIST) && !chosen.exists()) {
        // Translators: a box of the file dialog; %s is the path typed.
        Ask(aboutPath(N_("%s\nThis file does not exist.\nCheck the name and try again.")),
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Translators: a box of the Save As dialog; %s is the file's path.
    const char *replace = N_("%s already exists.\nDo you want to replace it?");
    if (Save && (Ofn->Flags & OFN_OVERWRITEPROMPT) && chosen.exists() &&
        Ask(aboutPath(replace), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    const QByteArray bytes = QFile::encodeName(path);
    if (static_cast<DWORD>(bytes.size()) + 1 > Ofn->nMaxFile) {
        // The size the name needs, as the caller's buffer can take it.
        if (Ofn->nMaxFile >= 2) {
            const auto need = static_cast<WORD>(std::min<qsizetype>(bytes.size() + 1, 0xFFFF));
            std::memcpy(Ofn->lpstrFile, &need, sizeof need);
        }
        Error = FNERR_BUFFERTOOSMALL;
        Done = true;
        return;
    }
    std::memcpy(Ofn->lpstrFile, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    Ofn->lpstrFile[bytes.size()] = '\0';
    const QByteArray dir = QFile::encodeName(chosen.absolutePath());
    const qsizetype slash = bytes.lastIndexOf('/');
    Ofn->nFileOffset = static_cast<WORD>(slash + 1);
    const qsizetype dot = bytes.lastIndexOf('.');
    Ofn->nFileExtension = static_cast<WORD>(dot > slash ? dot + 1 : bytes.size());
    if (Ofn->lpstrFileTitle && Ofn->nMaxFileTitle > 0) {
        const QByteArray title = bytes.mid(slash + 1);
        const auto n =
            std::min<std::size_t>(static_cast<std::size_t>(title.size()), Ofn->nMaxFileTitle - 1);
        std::memcpy(Ofn->lpstrFileTitle, title.constData(), n);
        Ofn->lpstrFileTitle[n] = '\0';
    }
    ChosenDir = chosen.absolutePath();
    Accepted = true;
    Done = true;
}

namespace
{

BOOL RunFileDialog(OPENFILENAME *ofn, bool save)
{
    lastError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME)) {
        lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!qApp || !ofn->lpstrFile || ofn->nMaxFile == 0) {
        lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
        lastError = CDERR_NOHOOK;
        return FALSE;
    }
    if (ofn->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) {
        lastError = CDERR_NOTEMPLATE;
        return FALSE;
    }

    QString initialDir = ofn->lpstrInitialDir && *ofn->lpstrInitialDir
                             ? QFile::decodeName(ofn->lpstrInitialDir)
                             : QDir::currentPath();
    // The name box may hold a path; its folder then comes first.
    QString name = QFile::decodeName(ofn->lpstrFile);
    if (name.contains('/')) {
        const QFileInfo given(QDir(initialDir).filePath(name));
        initialDir = given.absolutePath();
        name = given.fileName();
    }
    KeepNoToolkitSettings();
    KindIcons icons;
    std::optional<FileDialog> made;
    made.emplace(ofn, save, initialDir, &icons);
    FileDialog &dialog = *made;
    // Translators: the caption of a file dialog that saves, when its caller gives none.
    const char *saveTitle = N_("Save As");
    // Translators: the caption of a file dialog that opens, when its caller gives none.
    const char *openTitle = N_("Open");
    const char *given = ofn->lpstrTitle && *ofn->lpstrTitle ? ofn->lpstrTitle : nullptr;
    const QString title = Shown(given ? given : save ? saveTitle : openTitle);
    dialog.setWindowTitle(title);
    dialog.setDirectory(initialDir);
    if (!dialog.Filters.isEmpty()) {
        const DWORD index =
            ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= static_cast<DWORD>(dialog.Filters.size())
                ? ofn->nFilterIndex
                : 1;
        dialog.selectNameFilter(dialog.Filters[static_cast<qsizetype>(index - 1)]);
    }
    if (QLineEdit *edit = dialog.NameBox())
        edit->setText(name);
    if (ofn->Flags & OFN_SHOWHELP)
        dialog.AddHelpButton();
    dialog.FitDetailColumns();

    const HWND owner = ofn->hwndOwner;
    const HWND handle = user::AdoptToolkitDialog(
        owner, "#32770", [&dialog](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
            return dialog.Proc(msg, wParam, lParam);
        });
    if (!handle) {
        lastError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    dialog.Handle = handle;
    user::AddTextChild(
        handle, cmb1, [&dialog] { return dialog.ChosenDescription(); },
        [&dialog] { return dialog.ChosenIndex(); });
    openDialogs[handle] = &dialog;

    user::RunModal(user::ModalRun{.window = handle,
                                  .owner = owner,
                                  .toolkitWindow = &dialog,
                                  .text = title.toStdString(),
                                  .caption = title.toStdString(),
                                  .beforeShow =
                                      [&] {
                                          if (ofn->Flags & OFN_ENABLEHOOK)
                                              SendMessage(handle, WM_INITDIALOG, 0,
                                                          reinterpret_cast<LPARAM>(ofn));
                                      },
                                  .ended = [&dialog] { return dialog.Done; }});

    if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
        const QString dir = dialog.Accepted ? dialog.ChosenDir : dialog.directory().absolutePath();
        [[maybe_unused]] const int ignored = chdir(QFile::encodeName(dir).constData());
    }
    if (dialog.Accepted)
        ofn->nFilterIndex = static_cast<DWORD>(dialog.ChosenIndex() + 1);
    lastError = dialog.Error;

    openDialogs.erase(handle);
    DestroyWindow(handle);
    const bool accepted = dialog.Accepted;
    // The dialog, its model and what they read go now, and the memory the
    // listing of a big folder took goes back to the system, with the
    // pictures the style kept of the dialog's parts (drawn again as needed).
    made.reset();
    QPixmapCache::clear();
    malloc_trim(0);
    return accepted ? TRUE : FALSE;
}

} // namespace

FileDialog *FindFileDialog(HWND dialog)
{
    auto it = openDialogs.find(dialog);
    return it == openDialogs.end() ? nullptr : it->second;
}

} // namespace commdlg

BOOL GetOpenFileName(OPENFILENAME *ofn)
{
    return commdlg::RunFileDialog(ofn, false);
}

BOOL GetSaveFileName(OPENFILENAME *ofn)
{
    return commdlg::RunFileDialog(ofn, true);
}

DWORD CommDlgExtendedError()
{
    return commdlg::lastError;
}
