/*
 * Reads and changes the register of dogs kept in Dogs and DogClassChanges. Each change (add,
 * update, remove, addDogsOfResults) runs inside a Transaction, which opens a database transaction
 * together with one HistoryChange and rolls both back on destruction unless commit succeeded. Any
 * throw partway through therefore undoes what was already written. A dog's identity is
 * DogNames::keyOf of its name, stored in NameKey, and checkName refuses a second dog with the same
 * key. A dog's class changes are deleted and written again in full on every save.
 */
#include "dogs/DogRegister.h"

#include "dogs/DogNames.h"
#include "dogs/SqlFailure.h"
#include "history/HistoryChange.h"

#include <QHash>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <optional>

namespace {

constexpr long ErrNameTaken = 3022; // the number handlers know for a duplicate key
// Dates are stored as ISO text, so ordering ChangedOn as text is ordering by date.
const QString isoDate = QStringLiteral("yyyy-MM-dd");

QVariant dateValue(const QDate& date)
{
    // An invalid date is bound as a null value, not as an empty string.
    return date.isValid() ? QVariant(date.toString(isoDate)) : QVariant(QVariant::fromValue(nullptr));
}

QVariant textValue(const QString& text)
{
    // Empty text is stored as null, so an unset call name or note reads back as empty.
    return text.isEmpty() ? QVariant(QVariant::fromValue(nullptr)) : QVariant(text);
}

// Binds a dog's columns in the order Name, NameKey, CallName, HeightClass, BirthDate, Notes.
void bindDogColumns(QSqlQuery& query, const Dog& dog)
{
    query.addBindValue(dog.name.trimmed());
    // keyOf trims by itself, so the key matches the trimmed Name bound just above.
    query.addBindValue(DogNames::keyOf(dog.name));
    query.addBindValue(textValue(dog.callName));
    query.addBindValue(textValue(HeightClasses::storedText(dog.heightClass)));
    query.addBindValue(dateValue(dog.birthDate));
    query.addBindValue(textValue(dog.notes));
}

// Rolls back a transaction unless it was committed. What it changes is one entry of the Dogs
// window's history.
class Transaction
{
public:
    Transaction(QSqlDatabase& db, const QString& doing, const QString& description) : m_db(db)
    {
        if (!m_db.transaction())
            throw sqlFailure(m_db.lastError(), doing);
        // If HistoryChange throws, this object was never fully built and its destructor will not
        // run, so the rollback has to happen here.
        try {
            m_change.emplace(m_db, QStringLiteral("Dogs"), description);
        } catch (const AppError&) {
            m_db.rollback();
            throw;
        }
    }
    ~Transaction()
    {
        // Any exception that leaves add, update, remove or addDogsOfResults passes through here
        // and undoes both the rows and the history entry.
        if (!m_committed) {
            m_change.reset();
            m_db.rollback();
        }
    }
    void describe(const QString& description) { m_change->setDescription(description); }
    void commit(const QString& doing)
    {
        // The history is committed first, so it is written inside the transaction. m_committed is
        // set only after the database commit succeeds, so a failed commit is still rolled back by
        // the destructor.
        m_change->commit();
        if (!m_db.commit())
            throw sqlFailure(m_db.lastError(), doing);
        m_committed = true;
    }

private:
    QSqlDatabase& m_db;
    std::optional<HistoryChange> m_change;
    bool m_committed = false;
};

}

// With no changes, the dog has heightClass on every day. With changes, an invalid day gives
// Unknown. Otherwise the class of the last change on or before the day applies, and heightClass
// applies before the first. With changes on 2020-03-01 and 2022-06-01, a day in 2021 takes the
// 2020 class. This relies on changes in date order, as dogs() loads them.
HeightClass Dog::classOn(const QDate& day) const
{
    if (changes.isEmpty())
        return heightClass;
    if (!day.isValid())
        return HeightClass::Unknown;
    HeightClass judged = heightClass;
    for (const ClassChange& change : changes)
        if (change.changedOn <= day)
            judged = change.heightClass;
    return judged;
}

DogRegister::DogRegister(QSqlDatabase db)
    : m_db(std::move(db))
{
}

QList<Dog> DogRegister::dogs() const
{
    const QString doing = QStringLiteral("The register of dogs could not be read");
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    execOrThrow(query,
                QStringLiteral("SELECT DogId, Name, CallName, HeightClass, BirthDate, Notes FROM Dogs"),
                doing);
    QList<Dog> dogs;
    // Maps each DogId to its place in dogs. The sort comes after the changes are attached, so
    // these places stay correct while they are used.
    QHash<qint64, int> indexOfId;
    while (query.next()) {
        Dog dog;
        dog.id = query.value(0).toLongLong();
        dog.name = query.value(1).toString();
        dog.callName = query.value(2).toString();
        dog.heightClass = HeightClasses::fromStored(query.value(3).toString());
        dog.birthDate = QDate::fromString(query.value(4).toString(), isoDate);
        dog.notes = query.value(5).toString();
        indexOfId.insert(dog.id, dogs.size());
        dogs.append(dog);
    }
    QSqlQuery changes(m_db);
    changes.setForwardOnly(true);
    execOrThrow(changes,
                QStringLiteral("SELECT DogId, ChangedOn, HeightClass FROM DogClassChanges ORDER BY DogId, ChangedOn"),
                doing);
    while (changes.next()) {
        const auto found = indexOfId.constFind(changes.value(0).toLongLong());
        const QDate day = QDate::fromString(changes.value(1).toString(), isoDate);
        // A change for a dog that is not in Dogs, or with an unreadable day, is skipped.
        if (found == indexOfId.constEnd() || !day.isValid())
            continue;
        dogs[*found].changes.append({day, HeightClasses::fromStored(changes.value(2).toString())});
    }
    // Sorted here rather than by SQL, so that names in any alphabet sort as a person expects.
    std::sort(dogs.begin(), dogs.end(), [](const Dog& a, const Dog& b) {
        // Names are compared trimmed, matching how they are stored and keyed.
        return QString::localeAwareCompare(a.name.trimmed(), b.name.trimmed()) < 0;
    });
    return dogs;
}

void DogRegister::checkName(const Dog& dog, qint64 exceptId) const
{
    const QString key = DogNames::keyOf(dog.name);
    // A name that is empty or only blanks has an empty key.
    if (key.isEmpty())
        throw AppError(ErrNameTaken, QStringLiteral("A dog needs a name."));
    QSqlQuery query(m_db);
    // update passes the dog's own id, so a dog does not clash with itself.
    prepareOrThrow(query, QStringLiteral("SELECT Name FROM Dogs WHERE NameKey = ? AND DogId <> ?"),
                   QStringLiteral("The register of dogs could not be read"));
    query.addBindValue(key);
    query.addBindValue(exceptId);
    execOrThrow(query, QStringLiteral("The register of dogs could not be read"));
    if (query.next())
        throw AppError(ErrNameTaken, QStringLiteral("The register already holds the dog \"%1\"; a name is "
                                                    "matched without regard to case or surrounding blanks.")
                                         .arg(query.value(0).toString()));
}

void DogRegister::writeChanges(const Dog& dog)
{
    const QString doing = QStringLiteral("The dog's height classes could not be saved");
    QSqlQuery clear(m_db);
    // Every change of the dog is deleted first, so dog.changes must hold the whole list. A bad
    // change throws after the delete, and the Transaction undoes it.
    prepareOrThrow(clear, QStringLiteral("DELETE FROM DogClassChanges WHERE DogId = ?"), doing);
    clear.addBindValue(dog.id);
    execOrThrow(clear, doing);
    QSqlQuery insert(m_db);
    prepareOrThrow(insert, QStringLiteral("INSERT INTO DogClassChanges (DogId, ChangedOn, HeightClass) VALUES (?, ?, ?)"),
                   doing);
    for (const ClassChange& change : dog.changes) {
        if (!change.changedOn.isValid() || change.heightClass == HeightClass::Unknown)
            throw AppError(ErrNameTaken, QStringLiteral("A change of height class needs a day and a class."));
        insert.bindValue(0, dog.id);
        insert.bindValue(1, change.changedOn.toString(isoDate));
        insert.bindValue(2, HeightClasses::storedText(change.heightClass));
        execOrThrow(insert, doing);
    }
}

qint64 DogRegister::add(const Dog& dog)
{
    const QString doing = QStringLiteral("The dog \"%1\" could not be added").arg(dog.name.trimmed());
    Transaction transaction(m_db, doing, QStringLiteral("Added the dog %1").arg(dog.name.trimmed()));
    // The check runs inside the transaction, so it and the insert see the same register.
    checkName(dog, 0);
    QSqlQuery insert(m_db);
    prepareOrThrow(insert,
                   QStringLiteral("INSERT INTO Dogs (Name, NameKey, CallName, HeightClass, BirthDate, Notes) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   doing);
    bindDogColumns(insert, dog);
    execOrThrow(insert, doing);
    Dog added = dog;
    // The new DogId is needed to key the class changes written next.
    added.id = insert.lastInsertId().toLongLong();
    writeChanges(added);
    transaction.commit(doing);
    return added.id;
}

void DogRegister::update(const Dog& dog)
{
    const QString doing = QStringLiteral("The dog \"%1\" could not be saved").arg(dog.name.trimmed());
    Transaction transaction(m_db, doing, QStringLiteral("Changed the dog %1").arg(dog.name.trimmed()));
    checkName(dog, dog.id);
    QSqlQuery change(m_db);
    prepareOrThrow(change,
                   QStringLiteral("UPDATE Dogs SET Name = ?, NameKey = ?, CallName = ?, HeightClass = ?, "
                                  "BirthDate = ?, Notes = ? WHERE DogId = ?"),
                   doing);
    bindDogColumns(change, dog);
    change.addBindValue(dog.id);
    execOrThrow(change, doing);
    // Zero rows changed means no dog with this id exists any longer.
    if (change.numRowsAffected() != 1)
        throw AppError(ErrNameTaken, doing + QStringLiteral(": it is no longer in the register."));
    writeChanges(dog);
    transaction.commit(doing);
}

void DogRegister::remove(qint64 id)
{
    const QString doing = QStringLiteral("The dog could not be deleted from the register");
    Transaction transaction(m_db, doing, QStringLiteral("Deleted a dog from the register"));
    {
        QSqlQuery name(m_db);
        // Read without the OrThrow helpers: if the name cannot be found, the history keeps the
        // general description and the delete goes ahead.
        name.prepare(QStringLiteral("SELECT Name FROM Dogs WHERE DogId = ?"));
        name.addBindValue(id);
        if (name.exec() && name.next())
            transaction.describe(QStringLiteral("Deleted the dog %1").arg(name.value(0).toString()));
    }
    // The dog's class changes are deleted before the dog itself.
    for (const QString& sql : {QStringLiteral("DELETE FROM DogClassChanges WHERE DogId = ?"),
                               QStringLiteral("DELETE FROM Dogs WHERE DogId = ?")}) {
        QSqlQuery query(m_db);
        prepareOrThrow(query, sql, doing);
        query.addBindValue(id);
        execOrThrow(query, doing);
    }
    transaction.commit(doing);
}

int DogRegister::addDogsOfResults()
{
    const QString doing = QStringLiteral("The dogs of the results could not be added to the register");
    Transaction transaction(m_db, doing, QString());
    // insertDogsOfResults opens no transaction of its own; here it runs inside this one, and the
    // count is known only once it returns.
    const int added = insertDogsOfResults(m_db, doing);
    transaction.describe(QStringLiteral("Added %L1 dogs of the results to the register").arg(added));
    transaction.commit(doing);
    return added;
}

int DogRegister::insertDogsOfResults(QSqlDatabase& db, const QString& doing)
{
    // known starts with the registered keys and grows as names are queued, so a name spelt "Rex "
    // and "rex" in the results is added once, as "Rex".
    QSet<QString> known;
    {
        QSqlQuery keys(db);
        keys.setForwardOnly(true);
        execOrThrow(keys, QStringLiteral("SELECT NameKey FROM Dogs"), doing);
        while (keys.next())
            known.insert(keys.value(0).toString());
    }
    // In the order they were typed, so that a dog is registered under its first spelling.
    QSqlQuery names(db);
    names.setForwardOnly(true);
    execOrThrow(names, QStringLiteral("SELECT Dog_name FROM DogData ORDER BY rowid"), doing);
    QList<std::pair<QString, QString>> missing;
    while (names.next()) {
        const QString name = names.value(0).toString().trimmed();
        const QString key = DogNames::keyOf(name);
        if (key.isEmpty() || known.contains(key))
            continue;
        known.insert(key);
        missing.append({name, key});
    }
    // next() also returns false on a read error; this check tells that apart from the end of the
    // rows.
    if (names.lastError().isValid())
        throw sqlFailure(names.lastError(), doing);
    QSqlQuery insert(db);
    prepareOrThrow(insert, QStringLiteral("INSERT INTO Dogs (Name, NameKey) VALUES (?, ?)"), doing);
    for (const auto& [name, key] : missing) {
        insert.bindValue(0, name);
        insert.bindValue(1, key);
        execOrThrow(insert, doing);
    }
    // The count is of dogs actually inserted: names already registered and blank names are not
    // counted.
    return missing.size();
}
