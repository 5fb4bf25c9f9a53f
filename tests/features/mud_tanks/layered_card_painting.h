#pragma once

#include "features/mud_tanks/widgets/mud_tank_board_card.h"

class QPainter;

// The board card painted the straightforward way, layer by layer: every fill clipped to the
// rounded card, each see-through colour blended as it is drawn, each text laid out and
// drawn on its own. Slow, and plainly right: the card's quick painting must look the same.
void paintCardLayerByLayer(QPainter& p, const QRectF& rect, const MudTank& tank, BoardInteractionMode mode,
                           bool selected, const MudTankBoardCard::Look& look);
