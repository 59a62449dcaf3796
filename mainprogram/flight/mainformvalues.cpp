#include "mainprogram/flight/mainformvalues.h"

#include <QCoreApplication>

MainFormValues &mainFormValues()
{
    static MainFormValues v;
    return v;
}

QString ApplicationTitle()
{
    return QCoreApplication::applicationName();
}
