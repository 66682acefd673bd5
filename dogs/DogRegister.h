#pragma once

#include "dogs/HeightClass.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// A move to another height class: runs on and after that day are judged by the new class.
struct ClassChange
{
    QDate changedOn;
    HeightClass heightClass = HeightClass::Unknown;

    bool operator==(const ClassChange& other) const
    {
        return changedOn == other.changedOn && heightClass == other.heightClass;
    }
};

struct Dog
{
    qint64 id = 0; // 0 until the dog is in the register
    QString name;  // as the results spell it
    QString callName;
    HeightClass heightClass = HeightClass::Unknown; // before any change
    QDate birthDate;
    QString notes;
    QList<ClassChange> changes; // in date order

    // The class a run on that day was judged in; Unknown when the day is not known and the dog
    // has changed class.
    HeightClass classOn(const QDate& day) const;
};

// The register of dogs in the library (schema version 2). Every failure throws AppError with a
// description for the window; a failed change leaves the register as it was.
class DogRegister
{
public:
    explicit DogRegister(QSqlDatabase db);

    QList<Dog> dogs() const; // in name order
    // Adds the dog and returns its id. A name already in the register, in any case, is refused.
    qint64 add(const Dog& dog);
    void update(const Dog& dog);
    // The dog's results stay; opening the register brings the dog back from them.
    void remove(qint64 id);
    // Adds every dog of the results that the register lacks; returns how many.
    int addDogsOfResults();
    // The same inside a transaction the caller holds.
    static int insertDogsOfResults(QSqlDatabase& db, const QString& doing);

private:
    void writeChanges(const Dog& dog);
    void checkName(const Dog& dog, qint64 exceptId) const;

    QSqlDatabase m_db;
};
