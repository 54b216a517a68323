#pragma once

#include "sim/SimServo.h"

#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <map>

// The servos, settings files and firmware packages a random user picks from, made once per run.
// Each is named by a short word, which is what a step's text holds.
class Fixtures {
public:
    static const Fixtures& get();

    // 850: as it leaves the factory; 850b: the same model with other settings and bytes, made
    // before factory restore was possible; 855, 760: the other families; 860: a family-850 servo of
    // another model; none: a servo of a family and model the program does not know.
    static SimServo servo(const QString& kind);

    // The path typed into a file dialog, or empty to cancel it. `saves` is the sequence's own
    // folder for the files the user saves ("a", "b").
    QString open(const QString& kind, const QString& saves) const;
    QString save(const QString& kind, const QString& saves) const;
    QString package(const QString& kind) const;
    // A settings file for servoprog-cli: json850, json855, svo850, svo855, damaged, badname,
    // fifo, folder, missing.
    QString settings(const QString& kind) const;

    // Packages by kind, and the model id of those that can be flashed.
    std::map<QString, QString> packages;
    std::map<QString, std::array<std::uint8_t, 2>> packageModel;

private:
    Fixtures();
    QString path(const char* name) const;

    QTemporaryDir dir_;
};
