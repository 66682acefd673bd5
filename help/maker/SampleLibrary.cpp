/*
 * Makes a sample course library in a given folder. It resets the shared state to paths inside that
 * folder and writes the settings. It then draws three course maps as JPEG files, inserting one
 * Courses row per map and six DogData results that name their course by the map's file name. make
 * must run before firstCourseMap, which reads the image path make sets. Any failed write ends make
 * with an AppError.
 */
#include "help/maker/SampleLibrary.h"

#include "app/AppError.h"
#include "app/ProgramFolder.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/Version.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSqlError>
#include <QSqlQuery>
#include <QtMath>

#include <vector>

namespace {

enum class Kind { Jump, Tunnel, Weaves, AFrame, DogWalk, Table };

struct Obstacle
{
    Kind kind;
    // Position in map pixels, inside the ring that spans x 40 to 959 and y 60 to 739.
    int x;
    int y;
    // Degrees the shape is turned, clockwise on the map, about its position.
    int angle;
};

struct SampleCourse
{
    const char* filename;
    const char* heading;
    // Sanction, Lvl, Event, Judge, Club, Date, Facility, Ring_size, Surface, then the large, midi
    // and mini standard course times, yards and qualifying marks, and the notes.
    const char* values[19];
    // In running order, numbered from 1 by place. The first is labelled Start and the last Finish,
    // so a course needs at least one obstacle.
    std::vector<Obstacle> obstacles;
};

// Built on first use and kept for the run; results refer to these courses by index.
const std::vector<SampleCourse>& sampleCourses()
{
    static const std::vector<SampleCourse> courses{
        {"Riverside Novice Standard.jpg",
         "Riverside Agility Club - Novice Standard - Judge Hannah Marsh",
         {"AKC", "Novice", "Standard", "Hannah Marsh", "Riverside Agility Club", "2025-05-17", "Oak Hollow Arena",
          "100 x 120", "Turf", "75", "78", "82", "152", "152", "148", "85", "85", "85",
          "Lead out past 2. The tunnel at 6 pulls dogs straight on to 7: call early and front cross before the "
          "A-frame. Weave entry from the left."},
         {{Kind::Jump, 150, 600, 0},
          {Kind::Jump, 260, 480, 30},
          {Kind::Jump, 330, 330, 90},
          {Kind::Table, 470, 210, 0},
          {Kind::DogWalk, 640, 210, 90},
          {Kind::Tunnel, 830, 330, 0},
          {Kind::Jump, 760, 520, 60},
          {Kind::AFrame, 560, 560, 0},
          {Kind::Weaves, 400, 650, 0},
          {Kind::Jump, 240, 700, 0}}},
        {"Riverside Open Jumpers.jpg",
         "Riverside Agility Club - Open Jumpers With Weaves - Judge Hannah Marsh",
         {"AKC", "Open", "Jumpers", "Hannah Marsh", "Riverside Agility Club", "2025-05-18", "Oak Hollow Arena",
          "100 x 120", "Turf", "38", "40", "43", "141", "141", "137", "38.0", "40.0", "43.0",
          "Fast opening line. Serpentine at 5-6-7: stay on the landing side. Pip knocked 9 on the turn."},
         {{Kind::Jump, 150, 250, 0},
          {Kind::Jump, 300, 200, 0},
          {Kind::Jump, 450, 250, 0},
          {Kind::Tunnel, 620, 200, 0},
          {Kind::Jump, 780, 330, 90},
          {Kind::Jump, 700, 450, 90},
          {Kind::Jump, 780, 570, 90},
          {Kind::Weaves, 520, 650, 0},
          {Kind::Jump, 330, 560, 45},
          {Kind::Jump, 200, 440, 90}}},
        {"Lakeside Masters Standard.jpg",
         "Lakeside Dog Sports - Masters Standard - Judge Pieter Lindqvist",
         {"USDAA", "Masters", "Standard", "Pieter Lindqvist", "Lakeside Dog Sports", "2025-06-07",
          "County Fairgrounds", "110 x 130", "Grass", "52", "55", "58", "176", "170", "165", "52", "55", "58",
          "Long grass, slow footing. Rear cross at the dog walk exit; threadle 11 to 12."},
         {{Kind::Jump, 140, 320, 0},
          {Kind::AFrame, 300, 250, 90},
          {Kind::Jump, 470, 150, 0},
          {Kind::Weaves, 650, 160, 0},
          {Kind::Tunnel, 840, 300, 0},
          {Kind::DogWalk, 640, 450, 0},
          {Kind::Jump, 420, 420, 60},
          {Kind::Table, 250, 560, 0},
          {Kind::Jump, 430, 640, 0},
          {Kind::Jump, 600, 650, 0},
          {Kind::Jump, 780, 600, 90},
          {Kind::Jump, 880, 500, 90}}},
    };
    return courses;
}

struct SampleResult
{
    const char* dog;
    // Index into sampleCourses(); writeLibrary reads it with at(), so an index out of range
    // throws.
    int course;
    const char* notes;
    const char* placement;
    const char* points;
    const char* time;
    const char* qualify;
};

const SampleResult sampleResults[] = {
    {"Pip", 0, "Clean run, waited at the table", "1", "10", "61.42", "Q"},
    {"Juno", 0, "Missed the weave entry once", "3", "0", "70.15", "Q"},
    {"Pip", 1, "Bar down at 9", "", "0", "36.80", "NQ"},
    {"Scout", 1, "Fastest time of the class", "1", "12", "33.04", "Q"},
    {"Juno", 2, "Off course at 11", "", "0", "", "NQ"},
    {"Tess", 2, "Steady on the contacts", "2", "8", "49.77", "Q"},
};

// A course map as a judge hands it out: the ring on a 10-foot grid, each obstacle in place with
// its number, the trial's particulars across the top.
QImage drawCourseMap(const SampleCourse& course)
{
    // 1000 by 760 pixels, with the heading drawn in the strip from y 10 to 50, above the ring.
    QImage map(1000, 760, QImage::Format_RGB32);
    map.fill(Qt::white);
    QPainter painter(&map);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect ring(40, 60, 920, 680);
    painter.setPen(QPen(QColor(220, 220, 220), 1));
    // Lines every 46 pixels from the ring's top-left corner: 20 across (x 40 to 914) and 15 down
    // (y 60 to 704). The ring's border is drawn over them afterwards.
    for (int x = ring.left(); x <= ring.right(); x += 46)
        painter.drawLine(x, ring.top(), x, ring.bottom());
    for (int y = ring.top(); y <= ring.bottom(); y += 46)
        painter.drawLine(ring.left(), y, ring.right(), y);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(ring);
    QFont font = painter.font();
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 10, 1000, 40), Qt::AlignCenter, QString::fromUtf8(course.heading));

    int number = 1;
    for (const Obstacle& obstacle : course.obstacles) {
        // save and restore keep each obstacle's translate and rotate from carrying over to the
        // next obstacle. They also keep them off the number label, which is drawn afterwards in
        // plain map coordinates.
        painter.save();
        painter.translate(obstacle.x, obstacle.y);
        painter.rotate(obstacle.angle);
        painter.setPen(QPen(Qt::black, 3));
        switch (obstacle.kind) {
        case Kind::Jump:
            painter.drawLine(-25, 0, 25, 0);
            painter.drawLine(-25, -8, -25, 8);
            painter.drawLine(25, -8, 25, 8);
            break;
        case Kind::Tunnel: {
            QPainterPath tunnel;
            // A curve from (-40, 60) to (-40, -60) that bulges to x = 10 at its middle, drawn 18
            // pixels wide with flat ends.
            tunnel.moveTo(-40, 60);
            tunnel.quadTo(60, 0, -40, -60);
            painter.setPen(QPen(QColor(230, 180, 0), 18, Qt::SolidLine, Qt::FlatCap));
            painter.drawPath(tunnel);
            break;
        }
        case Kind::Weaves:
            painter.setBrush(Qt::black);
            // Twelve poles 16 pixels apart, centred on the position: from x = -88 to x = 88.
            for (int pole = 0; pole < 12; ++pole)
                painter.drawEllipse(QPointF(-88 + pole * 16, 0), 3, 3);
            break;
        case Kind::AFrame:
            painter.setBrush(QColor(200, 60, 40));
            painter.drawRect(-18, -50, 36, 100);
            painter.drawLine(-18, 0, 18, 0);
            break;
        case Kind::DogWalk:
            painter.setBrush(QColor(200, 60, 40));
            painter.drawRect(-90, -6, 180, 12);
            break;
        case Kind::Table:
            painter.setBrush(QColor(120, 120, 200));
            painter.drawRect(-22, -22, 44, 44);
            break;
        }
        painter.restore();
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::white);
        // Each number sits in a circle of radius 14, placed 30 pixels right of and above the
        // obstacle; a jump at (150, 600) gets its number centred at (180, 570).
        const QPointF label(obstacle.x + 30, obstacle.y - 30);
        painter.drawEllipse(label, 14, 14);
        // The size is changed on the local copy and set again, as the painter keeps its own copy
        // of the font.
        font.setPixelSize(16);
        painter.setFont(font);
        painter.drawText(QRectF(label.x() - 14, label.y() - 14, 28, 28), Qt::AlignCenter, QString::number(number++));
    }
    font.setPixelSize(18);
    painter.setFont(font);
    // Start and Finish are written 60 pixels left of and 40 below the first and last obstacles.
    const Obstacle& first = course.obstacles.front();
    painter.drawText(first.x - 60, first.y + 40, QStringLiteral("Start"));
    const Obstacle& last = course.obstacles.back();
    painter.drawText(last.x - 60, last.y + 40, QStringLiteral("Finish"));
    return map;
}

// Turns a failed statement into an AppError carrying the database's message, so make stops at the
// first failed insert.
void exec(QSqlQuery& query)
{
    if (!query.exec())
        throw AppError(0, QStringLiteral("The sample library could not be written: ") + query.lastError().text());
}

void writeLibrary(const QString& folder)
{
    CourseDatabase database;
    database.open();
    QSqlQuery course(database.database());
    // Twenty-two values are bound per course: the nineteen sample values, the file name, and the
    // picture path twice, for FilePath and ImagePath. VideoPath and VideoVolume are fixed in the
    // statement.
    course.prepare(QStringLiteral(
        "insert into Courses (Sanction, Lvl, Event, Judge, Club, Date, Facility, Ring_size, Surface, SCT_large, "
        "SCT_midi, SCT_mini, Yards_large, Yards_midi, Yards_mini, Qualify_large, Qualify_midi, Qualify_mini, Notes, "
        "Filename, FilePath, ImagePath, VideoPath, VideoVolume) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, '', 'Local Disk')"));
    for (const SampleCourse& sample : sampleCourses()) {
        const QString picture = folder + QLatin1Char('/') + QString::fromUtf8(sample.filename);
        // Each map is saved as a JPEG at quality 90 before its row is written, so a failed picture
        // stops make before any row names it.
        if (!drawCourseMap(sample).save(picture, "JPG", 90))
            throw AppError(0, QStringLiteral("The sample course map could not be written: ") + picture);
        // The same prepared query is run once per course, with fresh values each time.
        for (const char* value : sample.values)
            course.addBindValue(QString::fromUtf8(value));
        course.addBindValue(QString::fromUtf8(sample.filename));
        course.addBindValue(picture);
        course.addBindValue(picture);
        exec(course);
    }
    QSqlQuery result(database.database());
    result.prepare(QStringLiteral("insert into DogData (Dog_name, Filename, Notes, Placement, Points, Time, Qualify) "
                                  "values (?, ?, ?, ?, ?, ?, ?)"));
    for (const SampleResult& sample : sampleResults) {
        // The course is given by its map's file name, the Filename value its Courses row also
        // holds.
        for (const char* value : {sample.dog, sampleCourses().at(sample.course).filename, sample.notes,
                                  sample.placement, sample.points, sample.time, sample.qualify})
            result.addBindValue(QString::fromUtf8(value));
        exec(result);
    }
}

}

namespace SampleLibrary {

void make(const QString& folder)
{
    // Points the program folder at the sample folder before anything below reads it.
    setProgramFolderForTesting(folder);
    // Starts from default shared state, so nothing set earlier in the process reaches the sample
    // settings.
    shared = SharedState{};
    shared.AppPath = folder;
    shared.ImagePath = folder;
    shared.FilePath = folder;
    shared.CrunPath = QStringLiteral("/usr/local/bin/course-designer");
    shared.CdPath = folder + QStringLiteral("/Designs/");
    shared.CdExt = QStringLiteral(".crs");
    shared.VideoPath = QStringLiteral("/media/handler/RUNS/");
    shared.ClipExt = QStringLiteral(".mp4");
    shared.CourseDB = QStringLiteral("Courses");
    shared.PerfmDB = QStringLiteral("DogData");
    // A failure to write the settings is rethrown out of make as the AppError it was reported
    // with.
    WriteSettings([](const AppError& error) { throw error; });
    shared.ScaleDivisor = 20;
    shared.VersionText = programVersionText();
    shared.CopyrightText = copyrightText();
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;
    QFile::copy(QStringLiteral(":/blank.jpg"), folder + QStringLiteral("/blank.jpg"));
    // The library is written last, after the program folder and settings point at the sample
    // folder.
    writeLibrary(folder);
}

QString firstCourseMap()
{
    // Path of the first sample map as make saved it; it holds only after make has set ImagePath.
    return shared.ImagePath + QLatin1Char('/') + QString::fromUtf8(sampleCourses().front().filename);
}

}
