// Hand-counted for the house counts: a call of a polygon library's repair
// makes this file polygon code, all 9 of its lines, whatever its names.
struct GEOSContextHandle;
void *GEOSMakeValid_r(GEOSContextHandle *context, const void *geometry);

void *Repaired(GEOSContextHandle *context, const void *geometry)
{
    return GEOSMakeValid_r(context, geometry);
}
