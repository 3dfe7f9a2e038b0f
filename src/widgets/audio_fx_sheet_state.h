// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class KorvaneAudioHandler;

/// One equalizer preset: its stored name, its chip's label key (empty: no chip) and its gains in dB
/// for the bands 60 Hz, 230 Hz, 910 Hz, 3.6 kHz and 14 kHz ("Custom" takes the user's own gains).
struct EqualizerPreset {
    const char* name;
    const char* labelKey;
    QList<double> gains;
};

/// The audio FX sheet: the volume boost and the equalizer presets, applied to the player's handler as
/// they change. The boost is the desktop's volume too, so the slider follows a change made from the
/// desktop's sound menu while the sheet is open.
class AudioFxSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double volumeBoost READ volumeBoost NOTIFY volumeBoostChanged)
    /// The boost as a whole percentage, "150%".
    Q_PROPERTY(QString boostText READ boostText NOTIFY volumeBoostChanged)
    Q_PROPERTY(QString selectedPreset READ selectedPreset NOTIFY selectedPresetChanged)
    /// The chips in order: {name, labelKey}; "Flat" has no label and shows no chip.
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QList<double> customGains READ customGains NOTIFY customGainsChanged)

public:
    static constexpr double minBoost = 0.5;
    static constexpr double maxBoost = 2.0;
    static constexpr double boostStep = 0.1;

    explicit AudioFxSheetState(QObject* parent = nullptr);

    static const QList<EqualizerPreset>& presetTable();
    /// The preset the sheet opens with for the user's custom gains: the first whose five gains are all
    /// within 0.1 dB of them, else "Custom".
    static QString _initialPreset(const QList<double>& customGains);
    /// The boost on the slider's 0.1 grid within 0.5 … 2.0.
    static double snapBoost(double boost);
    static QString boostTextFor(double boost);

    double volumeBoost() const { return _volumeBoost; }
    QString boostText() const { return boostTextFor(_volumeBoost); }
    QString selectedPreset() const { return _selectedPreset; }
    QVariantList presets() const;
    QList<double> customGains() const;

    /// The slider moved: the boost goes to the handler at once.
    Q_INVOKABLE void setBoost(double boost);
    /// A chip was chosen: its gains (the custom ones for "Custom") go to the handler.
    Q_INVOKABLE void selectPreset(const QString& name);
    /// The custom equalizer changed a band: "Custom" is selected, the gains applied and kept.
    Q_INVOKABLE void applyCustomGains(const QList<double>& gains);

Q_SIGNALS:
    void volumeBoostChanged();
    void selectedPresetChanged();
    void customGainsChanged();

private:
    void _applyGains(const QList<double>& gains);
    void _followHandler();
    void _setSelected(const QString& name);

    double _volumeBoost = 1.0;
    QString _selectedPreset;
    QPointer<KorvaneAudioHandler> _handler;
};

/// The custom equalizer dialog: five band gains from −15 to +15 dB. Every change, a reset included,
/// hands a copy of all five gains to whoever listens to gainsEdited.
class CustomEqualizerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The gains to start from; the first five count, missing bands are 0.
    Q_PROPERTY(QList<double> initialGains WRITE setInitialGains READ gains NOTIFY gainsChanged)
    Q_PROPERTY(QList<double> gains READ gains NOTIFY gainsChanged)
    Q_PROPERTY(QStringList bandLabels READ bandLabels CONSTANT)

public:
    static constexpr double minDb = -15.0;
    static constexpr double maxDb = 15.0;

    explicit CustomEqualizerState(QObject* parent = nullptr) : QObject(parent) {}

    QList<double> gains() const { return _gains; }
    void setInitialGains(const QList<double>& gains);
    QStringList bandLabels() const;
    /// "-3.5 dB", "0.0 dB".
    static QString gainTextFor(double db);
    Q_INVOKABLE QString gainText(int band) const;
    Q_INVOKABLE void setGain(int band, double db);
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void gainsChanged();
    void gainsEdited(QList<double> gains);

private:
    QList<double> _gains{0.0, 0.0, 0.0, 0.0, 0.0};
};
