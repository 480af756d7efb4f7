// Picks this build's row of the product table; QEB_PRODUCT_ROW comes from the
// build's own target.
#include "Products.h"

static_assert(QEB_PRODUCT_ROW >= 0 && QEB_PRODUCT_ROW < static_cast<int>(kNumProducts));

const ProductRow& BuildProduct()
{
    return kProducts[QEB_PRODUCT_ROW];
}
