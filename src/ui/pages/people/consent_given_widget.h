#pragma once

#include "ui/tessel/tessel_model.h"

#include <QLabel>

class ConsentGivenModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;
};

// Whether a consent was given: an outlined thumbs-up (accent1) or thumbs-down
// (alternate), 24 units. Draws only what the embedding screen gives it.
// Object name "ConsentGiven".
class ConsentGivenWidget : public QLabel
{
    Q_OBJECT

public:
    explicit ConsentGivenWidget(bool consent, ConsentGivenModel *provided = nullptr, QWidget *parent = nullptr);
    ~ConsentGivenWidget() override;

    void setConsent(bool consent);
    bool consent() const { return m_consent; }
    // The glyph drawn now and its colour.
    char32_t glyph() const;
    QColor colour() const;

private:
    TesselModelHandle<ConsentGivenModel> m_model;
    bool m_consent = false;
};
