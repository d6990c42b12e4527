/*
 * Gives a fresh socket the control connection's target and the sooner of both deadlines; a null
 * control leaves it unset.
 */
#include "sdk/media/exchange/temporary_connection.h"

namespace zu {

TemporaryConnection::TemporaryConnection(const DevSocket* control, const plat::Deadline& end) : aimed_(control) {
    if (!control) return;
    socket_.SetAddress(control->Address(), control->Port());
    socket_.SetDeadline(control->Deadline().Sooner(end));
}

}  // namespace zu
