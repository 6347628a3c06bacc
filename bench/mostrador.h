#pragma once
// The cashier's desk the payment benchmarks measure on: a default installation (the demo's
// catalogs and users) with the data modules published and the demo cashier on box 1.
#include "medianas.h"

#include "tests/support/datamodulesfixture.h"
#include "tests/support/notaservicio.h"

namespace kadmo::bench {

struct Mostrador {
    Mostrador()
    {
        modulos.publicar();
        kadmo::test::iniciarCajero();
    }
    BenchInstallation inst;
    kadmo::test::Modulos modulos;
};

} // namespace kadmo::bench
