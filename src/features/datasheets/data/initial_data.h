#pragma once

#include "features/datasheets/models/tubular_data.h"

#include <QList>

// The catalogue's 403 built-in rows, built once at first use and never changed: the drill
// pipe, heavy-weight pipe, collars and wellhead flanges (positions 1 to 104), then the five
// casing and tubing lists from the largest size down.
const QList<TubularData>& initialTubulars();

// The casing and tubing rows: 40 in to 9-5/8, 9-5/8 to 7, 7 to 4-1/2, 4-1/2 to 2-7/8, and
// 2-7/8 and 2-3/8 (71, 71, 71, 71 and 15 rows).
const QList<TubularData>& additionalCasingTechnicalData();
const QList<TubularData>& additionalCasingTechnicalData2();
const QList<TubularData>& additionalCasingTechnicalData3();
const QList<TubularData>& additionalCasingTechnicalData4();
const QList<TubularData>& additionalCasingTechnicalData5();

// The same lists made afresh on every call (the ones above are made once and kept).
QList<TubularData> makeInitialTubulars();
QList<TubularData> makeAdditionalCasingTechnicalData();
QList<TubularData> makeAdditionalCasingTechnicalData2();
QList<TubularData> makeAdditionalCasingTechnicalData3();
QList<TubularData> makeAdditionalCasingTechnicalData4();
QList<TubularData> makeAdditionalCasingTechnicalData5();
