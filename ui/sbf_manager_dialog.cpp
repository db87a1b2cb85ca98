#include "sbf_manager_dialog.h"

#include "artwork.h"
#include "dialog_units.h"
#include "grid_line_delegate.h"

#include "sbffile.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

namespace SBFManager {

std::unique_ptr<sbf::sbffile> SBFManagerDialog::sbfFile;

namespace {

QFileDialog* makeFileDialog(QWidget* owner, const char* name, const QString& title, QFileDialog::AcceptMode mode,
                            const QString& nameFilter, const QString& suffix)
{
    auto* dialog = new QFileDialog(owner, title);
    dialog->setObjectName(QLatin1String(name));
    // Qt's own dialog behaves the same on every desktop and under test.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setNameFilters({nameFilter, QStringLiteral("All files (*)")});
    dialog->setDefaultSuffix(suffix);
    return dialog;
}

// Sound cannot start: the process ends once the user has closed the box,
// before any window exists to own it.
void showAudioStartupFailure(const char* message)
{
    sbf::reportAudioStartupOnStderr(message);
    QMessageBox box(QMessageBox::Critical, QString(), QString::fromUtf8(message), QMessageBox::Ok);
    box.exec();
}

// The character a key types, as the list's key-press command sees it.
char16_t typedCharacter(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Space: return u' ';
    case Qt::Key_Return:
    case Qt::Key_Enter: return u'\r';
    case Qt::Key_Escape: return u'\x1b';
    default: break;
    }
    const QString text = event.text();
    return text.isEmpty() ? char16_t{0} : text.front().unicode();
}

} // namespace

SBFManagerDialog::SBFManagerDialog(QWidget* parent) : QDialog(parent)
{
    InitializeComponent();
    // Only tests build a second window; never run two audio engines at once.
    sbfFile.reset();
    sbfFile = std::make_unique<sbf::sbffile>(showAudioStartupFailure);
}

SBFManagerDialog::~SBFManagerDialog() = default;

void SBFManagerDialog::InitializeComponent()
{
    const DialogUnits units(fontMetrics());

    setObjectName(QStringLiteral("SBFManagerDialog"));
    setWindowTitle(QStringLiteral("SBF Manager"));
    setWindowIcon(dialogArtwork(u"$this.Icon"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(units.size(512, 260));
    setSizeGripEnabled(false);

    menuStrip1 = new QMenuBar(this);
    menuStrip1->setObjectName(QStringLiteral("menuStrip1"));
    menuStrip1->setNativeMenuBar(false);
    menuStrip1->setGeometry(units.rect(0, 0, 512, 24));

    fileToolStripMenuItem = menuStrip1->addMenu(QStringLiteral("File"));
    fileToolStripMenuItem->setObjectName(QStringLiteral("fileToolStripMenuItem"));
    newToolStripMenuItem = fileToolStripMenuItem->addAction(dialogArtwork(u"newToolStripMenuItem.Image"),
                                                            QStringLiteral("New"));
    openToolStripMenuItem = fileToolStripMenuItem->addAction(dialogArtwork(u"openToolStripMenuItem.Image"),
                                                             QStringLiteral("Open"));
    saveToolStripMenuItem = fileToolStripMenuItem->addAction(dialogArtwork(u"saveToolStripMenuItem.Image"),
                                                             QStringLiteral("Save"));
    saveToolStripMenuItem->setEnabled(false);
    createFolderCommands();
    fileToolStripMenuItem->addSeparator();
    exitToolStripMenuItem = fileToolStripMenuItem->addAction(dialogArtwork(u"exitToolStripMenuItem.Image"),
                                                             QStringLiteral("Exit"));

    actionsToolStripMenuItem = menuStrip1->addMenu(QStringLiteral("Actions"));
    actionsToolStripMenuItem->setObjectName(QStringLiteral("actionsToolStripMenuItem"));
    exportToolStripMenuItem = actionsToolStripMenuItem->addAction(dialogArtwork(u"exportToolStripMenuItem.Image"),
                                                                  QStringLiteral("Export"));

    helpToolStripMenuItem = menuStrip1->addMenu(QStringLiteral("Help"));
    helpToolStripMenuItem->setObjectName(QStringLiteral("helpToolStripMenuItem"));
    aboutToolStripMenuItem = helpToolStripMenuItem->addAction(dialogArtwork(u"aboutToolStripMenuItem.Image"),
                                                              QStringLiteral("About"));

    listViewSampleList = new QTreeWidget(this);
    listViewSampleList->setObjectName(QStringLiteral("listViewSampleList"));
    listViewSampleList->setGeometry(units.rect(0, 24, 479, 188));
    listViewSampleList->setColumnCount(5);
    listViewSampleList->setHeaderLabels({QStringLiteral("Sample Number"), QStringLiteral("Header Tag"),
                                         QStringLiteral("Offset"), QStringLiteral("Size"), QStringLiteral("Length")});
    const int columnWidths[] = {94, 70, 100, 95, 86};
    for (int column = 0; column < 5; ++column)
        listViewSampleList->setColumnWidth(column, units.x(columnWidths[column]));
    listViewSampleList->header()->setStretchLastSection(false);
    listViewSampleList->header()->setSectionsMovable(false);
    listViewSampleList->header()->setSectionsClickable(false);
    listViewSampleList->setRootIsDecorated(false);
    listViewSampleList->setItemsExpandable(false);
    listViewSampleList->setSortingEnabled(false);
    listViewSampleList->setUniformRowHeights(true);
    listViewSampleList->setSelectionMode(QAbstractItemView::SingleSelection);
    listViewSampleList->setSelectionBehavior(QAbstractItemView::SelectRows);
    listViewSampleList->setAllColumnsShowFocus(true);
    listViewSampleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listViewSampleList->setItemDelegate(new GridLineDelegate(listViewSampleList));
    // The selected row stays plainly visible when the list loses the focus.
    QPalette palette = listViewSampleList->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    listViewSampleList->setPalette(palette);
    listViewSampleList->installEventFilter(this);

    const auto makeButton = [this](const char* name, const QRect& geometry, const QString& toolTip) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(geometry);
        button->setIcon(dialogArtwork(QString::fromLatin1(name) + QStringLiteral(".Image")));
        button->setToolTip(toolTip);
        // No button answers Enter for the window.
        button->setAutoDefault(false);
        return button;
    };
    buttonPlay = makeButton("buttonPlay", units.rect(12, 225, 75, 23), QStringLiteral("Play Sample"));
    buttonStop = makeButton("buttonStop", units.rect(93, 225, 75, 23), QStringLiteral("Stop Sample"));
    buttonAdd = makeButton("buttonAdd", units.rect(485, 59, 23, 23), QStringLiteral("Add Sample"));
    buttonUP = makeButton("buttonUP", units.rect(485, 88, 23, 23), QStringLiteral("Move Sample Up"));
    buttonDOWN = makeButton("buttonDOWN", units.rect(485, 117, 23, 23), QStringLiteral("Move Sample Down"));
    buttonRemove = makeButton("buttonRemove", units.rect(485, 146, 23, 23), QStringLiteral("Remove Sample"));
    buttonReplaceSample =
        makeButton("buttonReplaceSample", units.rect(485, 175, 23, 23), QStringLiteral("Replace Sample"));

    setTabOrder(listViewSampleList, buttonPlay);
    setTabOrder(buttonPlay, buttonStop);
    setTabOrder(buttonStop, buttonAdd);
    setTabOrder(buttonAdd, buttonUP);
    setTabOrder(buttonUP, buttonDOWN);
    setTabOrder(buttonDOWN, buttonRemove);
    setTabOrder(buttonRemove, buttonReplaceSample);
    listViewSampleList->setFocus();

    const QString sbfFilter = QStringLiteral("SBF (*.sbf)");
    const QString wavFilter = QStringLiteral("WAV (*.wav)");
    openFileDialogSbf = makeFileDialog(this, "openFileDialogSbf", QStringLiteral("Load SBF File"),
                                       QFileDialog::AcceptOpen, sbfFilter, QStringLiteral("sbf"));
    saveFileDialogSbf = makeFileDialog(this, "saveFileDialogSbf", QStringLiteral("Save SBF File"),
                                       QFileDialog::AcceptSave, sbfFilter, QStringLiteral("sbf"));
    saveFileDialogExport = makeFileDialog(this, "saveFileDialogExport", QStringLiteral("Export sample to WAV"),
                                          QFileDialog::AcceptSave, wavFilter, QStringLiteral("wav"));
    openFileDialogImport = makeFileDialog(this, "openFileDialogImport", QStringLiteral("Import RIFF WAV"),
                                          QFileDialog::AcceptOpen, wavFilter, QStringLiteral("wav"));

    connect(fileToolStripMenuItem, &QMenu::aboutToShow, this, &SBFManagerDialog::fileToolStripMenuItem_MouseDown);
    connect(newToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::newToolStripMenuItem_Click);
    connect(openToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::openToolStripMenuItem_Click);
    connect(saveToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::saveToolStripMenuItem_Click);
    connect(exitToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::exitToolStripMenuItem_Click);
    connect(exportToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::exportToolStripMenuItem_Click);
    connect(aboutToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::aboutToolStripMenuItem_Click);
    connect(buttonPlay, &QPushButton::clicked, this, &SBFManagerDialog::buttonPlay_Click);
    connect(buttonStop, &QPushButton::clicked, this, &SBFManagerDialog::buttonStop_Click);
    connect(buttonAdd, &QPushButton::clicked, this, &SBFManagerDialog::buttonAdd_Click);
    connect(buttonUP, &QPushButton::clicked, this, &SBFManagerDialog::buttonUP_Click);
    connect(buttonDOWN, &QPushButton::clicked, this, &SBFManagerDialog::buttonDOWN_Click);
    connect(buttonRemove, &QPushButton::clicked, this, &SBFManagerDialog::buttonRemove_Click);
    connect(buttonReplaceSample, &QPushButton::clicked, this, &SBFManagerDialog::buttonReplaceSample_Click);
    connect(listViewSampleList, &QTreeWidget::itemDoubleClicked, this,
            &SBFManagerDialog::listViewSampleList_MouseDoubleClick);
}

bool SBFManagerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != listViewSampleList || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto& key = *static_cast<QKeyEvent*>(event);
    listViewSampleList_KeyDown(key);
    const char16_t typed = typedCharacter(key);
    if (typed != 0)
        listViewSampleList_KeyPress(typed);
    // Copy is ours alone (the list would copy the label instead). Escape and
    // Enter end here, so that the window neither closes nor looks for a
    // default button; every other key goes on to the list.
    const bool copy = key.key() == Qt::Key_C && key.modifiers().testFlag(Qt::ControlModifier);
    return copy || typed == u'\x1b' || typed == u'\r';
}

void SBFManagerDialog::keyPressEvent(QKeyEvent* event)
{
    // The window has no cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::optional<std::uint32_t> SBFManagerDialog::focusedRow() const
{
    QTreeWidgetItem* item = listViewSampleList->currentItem();
    if (item == nullptr)
        return std::nullopt;
    const int row = listViewSampleList->indexOfTopLevelItem(item);
    if (row < 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(row);
}

void SBFManagerDialog::selectRow(int row)
{
    listViewSampleList->setCurrentItem(listViewSampleList->topLevelItem(row));
}

void SBFManagerDialog::clearRows()
{
    listViewSampleList->clear();
}

std::optional<QString> SBFManagerDialog::askForFile(QFileDialog& dialog)
{
    if (answerFileDialog)
        return answerFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.front();
}

void SBFManagerDialog::showError(const QString& text)
{
    if (answerMessage) {
        answerMessage(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, this);
    box.exec();
}

} // namespace SBFManager
