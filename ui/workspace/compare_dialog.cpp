/*
 * Shows how archive A differs from archive B, one row per difference, and turns the current row
 * into a play request for either side. setDifferences rebuilds the rows and stores each side's
 * sample index in the row's data under two private roles. updateButtons and play read those roles
 * back, so a side with no stored index can be neither enabled nor played. The dialog reads no
 * archive itself: it only emits playRequested with a path and an index.
 */
#include "compare_dialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

namespace SBFManager {
namespace {

// The indices are kept in roles rather than read back from the text, since the shown text is
// formatted by the locale and is empty for a missing side; a role that was never set is what marks
// a side as absent.
constexpr int kIndexARole = Qt::UserRole + 1;
constexpr int kIndexBRole = Qt::UserRole + 2;

// Joins the names of the set bits in the table's order, so format and audio together give "format,
// audio"; bits missing from the table are dropped, and zero gives an empty string.
QString changedFields(unsigned fields)
{
    struct Field {
        unsigned bit;
        const char* text;
    };
    // QT_TRANSLATE_NOOP only marks the texts for translation in the dialog's context; they are
    // translated when used, through CompareDialog::tr.
    static constexpr Field kFields[] = {
        {sbf::changed_field::format, QT_TRANSLATE_NOOP("SBFManager::CompareDialog", "format")},
        {sbf::changed_field::size, QT_TRANSLATE_NOOP("SBFManager::CompareDialog", "size")},
        {sbf::changed_field::audio, QT_TRANSLATE_NOOP("SBFManager::CompareDialog", "audio")},
        {sbf::changed_field::header, QT_TRANSLATE_NOOP("SBFManager::CompareDialog", "header")},
        {sbf::changed_field::fill, QT_TRANSLATE_NOOP("SBFManager::CompareDialog", "fill")},
    };
    QStringList names;
    for (const Field& field : kFields) {
        if (fields & field.bit)
            names << CompareDialog::tr(field.text);
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

CompareDialog::CompareDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("compareDialog"));
    setWindowTitle(tr("Compare"));
    names_ = new QLabel;
    names_->setObjectName(QStringLiteral("compareNames"));
    names_->setTextFormat(Qt::PlainText);
    names_->setWordWrap(true);
    results_ = new QTreeWidget;
    results_->setObjectName(QStringLiteral("compareResults"));
    results_->setAccessibleName(tr("Differences"));
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->setAllColumnsShowFocus(true);
    results_->setHeaderLabels({tr("Change"), tr("In A"), tr("In B"), tr("What changed")});
    playA_ = new QPushButton(tr("Play &A"));
    playA_->setObjectName(QStringLiteral("comparePlayA"));
    // Neither play button becomes the default when it takes the focus, so Enter does not start
    // playback.
    playA_->setAutoDefault(false);
    playB_ = new QPushButton(tr("Play &B"));
    playB_->setObjectName(QStringLiteral("comparePlayB"));
    playB_->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(playA_, QDialogButtonBox::ActionRole);
    buttons->addButton(playB_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // false plays side A, true plays side B.
    connect(playA_, &QPushButton::clicked, this, [this] { play(false); });
    connect(playB_, &QPushButton::clicked, this, [this] { play(true); });
    connect(results_, &QTreeWidget::currentItemChanged, this, &CompareDialog::updateButtons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(names_);
    layout->addWidget(results_, 1);
    layout->addWidget(buttons);
    resize(560, 400);
    updateButtons();
}

void CompareDialog::setDifferences(const QString& pathA, const QString& pathB,
                                   const std::vector<sbf::SampleDifference>& differences)
{
    pathA_ = pathA;
    pathB_ = pathB;
    names_->setText(tr("A: %1\nB: %2").arg(QDir::toNativeSeparators(pathA), QDir::toNativeSeparators(pathB)));
    results_->clear();
    const QLocale locale;
    using Kind = sbf::SampleDifference::Kind;
    for (const auto& difference : differences) {
        // Changed and Moved rows have both sides, a removed sample only A, and an added one only
        // B.
        const bool inA = difference.kind != Kind::OnlyInB;
        const bool inB = difference.kind != Kind::OnlyInA;
        QString change;
        switch (difference.kind) {
        case Kind::Changed: change = tr("changed"); break;
        case Kind::Moved: change = tr("moved"); break;
        case Kind::OnlyInA: change = tr("removed"); break;
        case Kind::OnlyInB: change = tr("added"); break;
        }
        // What changed is filled only for Changed rows; a moved sample shows just its index on
        // each side.
        auto* row = new QTreeWidgetItem(QStringList{change, inA ? locale.toString(difference.indexA) : QString(),
                                                    inB ? locale.toString(difference.indexB) : QString(),
                                                    difference.kind == Kind::Changed ? changedFields(difference.fields)
                                                                                     : QString()});
        if (inA)
            row->setData(0, kIndexARole, static_cast<qulonglong>(difference.indexA));
        if (inB)
            row->setData(0, kIndexBRole, static_cast<qulonglong>(difference.indexB));
        results_->addTopLevelItem(row);
    }
    // With no difference the label says so and no row is current, so updateButtons disables both
    // play buttons; otherwise the first row is made current so that Play works at once.
    if (differences.empty())
        names_->setText(names_->text() + u'\n' + tr("The archives hold the same samples."));
    else
        results_->setCurrentItem(results_->topLevelItem(0));
    updateButtons();
}

void CompareDialog::play(bool sideB)
{
    const QTreeWidgetItem* row = results_->currentItem();
    if (!row)
        return;
    // The guard still matters: Play B on a removed row finds no B index and emits nothing.
    const QVariant index = row->data(0, sideB ? kIndexBRole : kIndexARole);
    if (index.isValid())
        emit playRequested(sideB ? pathB_ : pathA_, static_cast<std::uint32_t>(index.toULongLong()));
}

void CompareDialog::updateButtons()
{
    const QTreeWidgetItem* row = results_->currentItem();
    playA_->setEnabled(row && row->data(0, kIndexARole).isValid());
    playB_->setEnabled(row && row->data(0, kIndexBRole).isValid());
}

} // namespace SBFManager
