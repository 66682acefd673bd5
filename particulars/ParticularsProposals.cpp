/*
 * Shows the proposals from a background map reading in a course's empty line edits, and takes them
 * out again. read() passes a picture path to the ParticularsReading member and records the course.
 * That member's finished signal reaches onFinished, which drops results for any other course or
 * any that arrive after stop(), then calls show() for each usable proposal. show() saves how a box
 * looked into m_shown before restyling it, and putBack() restores that look and forgets the box,
 * so take(), discard() and the handler's typing all undo a proposal through putBack().
 */
#include "particulars/ParticularsProposals.h"

#include "imaging/FullResolution.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// A proposal's own look: dark blue italic on pale yellow, apart from typed and stored text.
const QColor proposedInk(0x1a, 0x4f, 0x9c);
const QColor proposedPaper(0xff, 0xf7, 0xd6);

// Clamps the confidence to 0..1 before scaling, so 0.874 gives "87" and an out-of-range 1.3 gives
// "100" rather than "130".
QString percent(double confidence)
{
    return QString::number(qRound(qBound(0.0, confidence, 1.0) * 100));
}

}

ParticularsProposals::ParticularsProposals(const QHash<QString, QLineEdit*>& boxes, QLabel* status, QObject* parent)
    : QObject(parent), m_boxes(boxes), m_status(status)
{
    connect(&m_reading, &ParticularsReading::finished, this, &ParticularsProposals::onFinished);
    // Only the boxes given here are wired. textChanged also fires on setText, so the text written
    // by take() reaches onTyped too, which finds the box already put back.
    for (QLineEdit* box : std::as_const(m_boxes))
        connect(box, &QLineEdit::textChanged, this, [this, box] { onTyped(box); });
}

ParticularsProposals::~ParticularsProposals()
{
    m_reading.stop();
}

QString ParticularsProposals::readingText()
{
    return QStringLiteral("Reading particulars...");
}

QString ParticularsProposals::nothingReadText()
{
    return QStringLiteral("No particulars read");
}

void ParticularsProposals::read(quint64 course, const QString& storedPath, const LibraryVocabulary& vocabulary,
                                const TextReader::Options& options)
{
    // Clears earlier proposals and, through stop(), any reading under way; that emits
    // readingChanged(false) before the true emitted below.
    discard();
    m_course = course;
    // The copy at the resolution the course came in reads far better than the stored picture,
    // which is only as large as the window showed it.
    const QString full = FullResolution::find(storedPath);
    // When no full-resolution copy is found (an empty path), the stored picture is read instead.
    m_reading.readFile(course, full.isEmpty() ? storedPath : full, vocabulary, options);
    m_underWay = true;
    say(readingText(), QStringLiteral("The particulars printed on the course map are being read. Stop, or Esc, "
                                      "ends the reading."));
    Q_EMIT readingChanged(true);
}

void ParticularsProposals::stop()
{
    if (!m_underWay)
        return;
    m_underWay = false;
    m_reading.stop();
    // The course is kept while proposals from an earlier reading are still shown, so course() goes
    // on naming them.
    if (!hasProposals())
        m_course = 0;
    say(QString(), QString());
    Q_EMIT readingChanged(false);
}

QString ParticularsProposals::proposal(const QString& column) const
{
    QLineEdit* box = m_boxes.value(column);
    return m_shown.contains(box) ? m_shown.value(box).value : QString();
}

void ParticularsProposals::take()
{
    // Iterates a copy, because putBack() erases from m_shown.
    const QHash<QLineEdit*, Shown> shown = m_shown;
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        // Putting back first removes the placeholder, palette and italic font before the text
        // arrives, so the taken value looks like typed text.
        putBack(it.key());
        // Typed text always wins; the box was empty when the proposal was shown and is still.
        if (it.key()->text().isEmpty()) {
            it.key()->setText(it.value().value);
            // setText leaves the cursor at the end; moving it to 0 shows the start of a long
            // value.
            it.key()->setCursorPosition(0);
        }
    }
    m_course = 0;
    say(QString(), QString());
}

void ParticularsProposals::discard()
{
    stop();
    // keys() returns a separate list, so putBack() erasing entries does not disturb this loop.
    for (QLineEdit* box : m_shown.keys())
        putBack(box);
    m_course = 0;
    say(QString(), QString());
}

void ParticularsProposals::onFinished(quint64 course, const ParticularsReading::Result& result)
{
    // Drops results for an earlier course, and any that arrive after stop() or a new read();
    // read() changes m_course, so a late finish of the previous reading fails the course test.
    if (!m_underWay || course != m_course)
        return;
    m_underWay = false;
    Q_EMIT readingChanged(false);
    switch (result.outcome) {
    case MapText::Outcome::Read:
        break;
    case MapText::Outcome::NoLanguageData:
        m_course = 0;
        say(nothingReadText(), QStringLiteral("The language data for reading maps is not installed (the Debian "
                                              "package tesseract-ocr-eng, or the languages the settings name)."));
        return;
    case MapText::Outcome::NoText:
    case MapText::Outcome::NoPicture:
    case MapText::Outcome::Stopped:
        m_course = 0;
        say(nothingReadText(), QStringLiteral("No text could be read on the course map."));
        return;
    }
    for (const ParticularProposal& proposal : result.proposals) {
        QLineEdit* box = m_boxes.value(proposal.column);
        // A box that holds a value, typed or stored, keeps it.
        if (box && box->text().trimmed().isEmpty() && !proposal.value.isEmpty())
            show(box, proposal);
    }
    // The box test above can drop every proposal, so an empty m_shown here covers both nothing
    // found and everything already filled; the message tells the two apart.
    if (!hasProposals()) {
        m_course = 0;
        say(nothingReadText(), result.proposals.isEmpty()
                                   ? QStringLiteral("No particulars were found on the course map.")
                                   : QStringLiteral("Every particular found on the course map is filled in already."));
        return;
    }
    Q_EMIT proposed();
    say(QStringLiteral("Particulars proposed"),
        QStringLiteral("The particulars read on the course map are proposed in their empty boxes. Update saves "
                       "them; Esc or Cancel leaves them."));
}

void ParticularsProposals::show(QLineEdit* box, const ParticularProposal& proposal)
{
    // Saves the proposed value together with the box's current look, which putBack() restores
    // exactly.
    Shown before{proposal.value,    box->toolTip(), box->accessibleDescription(), box->placeholderText(),
                 box->palette(), box->font()};
    const QString read = QStringLiteral("Proposed: %1. Read on the map: \"%2\", %3 % sure. Update saves it; "
                                        "typing replaces it; Esc or Cancel leaves it.")
                             .arg(proposal.value, proposal.read, percent(proposal.confidence));
    m_shown.insert(box, before);

    QPalette look = box->palette();
    // The value lives only in the placeholder, which a line edit paints only while its text is
    // empty, so it never becomes the box's text; PlaceholderText ink and Base paper give it its
    // own look.
    look.setColor(QPalette::PlaceholderText, proposedInk);
    look.setColor(QPalette::Base, proposedPaper);
    box->setPalette(look);
    QFont italic = box->font();
    italic.setItalic(true);
    box->setFont(italic);
    box->setPlaceholderText(proposal.value);
    box->setToolTip(read);
    box->setAccessibleDescription(read);
}

void ParticularsProposals::putBack(QLineEdit* box)
{
    const auto it = m_shown.constFind(box);
    // Does nothing for a box without a shown proposal, so onTyped may call it on every edit.
    if (it == m_shown.cend())
        return;
    const Shown before = *it;
    m_shown.erase(it);
    box->setPlaceholderText(before.placeholder);
    box->setPalette(before.palette);
    box->setFont(before.font);
    box->setToolTip(before.toolTip);
    box->setAccessibleDescription(before.accessibleDescription);
}

void ParticularsProposals::onTyped(QLineEdit* box)
{
    // Clearing the box again does not bring the proposal back, because it was forgotten at the
    // first non-empty text.
    if (!box->text().isEmpty())
        putBack(box);
}

void ParticularsProposals::say(const QString& text, const QString& why)
{
    // The label is held through a QPointer, so once it is deleted every status update does
    // nothing.
    if (!m_status)
        return;
    m_status->setText(text);
    // Hidden with nothing to say; heard by what it says, and by what it is for while hidden.
    m_status->setVisible(!text.isEmpty());
    // While hidden, the accessible name falls back to the label's purpose instead of being empty.
    m_status->setAccessibleName(text.isEmpty() ? QStringLiteral("Reading of the particulars") : text);
    m_status->setToolTip(why);
    m_status->setAccessibleDescription(why);
}
