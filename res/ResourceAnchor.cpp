// The resource library's own object: the resources themselves arrive through qt_add_resources.
int folinex_res_anchor = 0;
