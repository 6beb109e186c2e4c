@echo off
rem Runs candles5 on a copy of the example board in %TEMP% and shows the
rem bulletin it wrote; the example folder beside this file is left alone.
rem
rem   run-example.cmd        candles5 on example\
rem   run-example.cmd 10     candles10 on example\board10\
setlocal
set "here=%~dp0"
set "edition=%~1"
if "%edition%"=="" set "edition=5"
if "%edition%"=="5" (
  set "board="
) else if "%edition%"=="10" (
  set "board=\board10"
) else (
  echo usage: %~nx0 [5^|10]
  exit /b 2
)

set "scratch=%TEMP%\candles-example-%RANDOM%%RANDOM%"
xcopy "%here%example" "%scratch%\" /e /i /q >nul
if errorlevel 1 (
  echo %~nx0: cannot copy the example board to %scratch%
  exit /b 1
)
pushd "%scratch%%board%"
echo.
echo === candles%edition% in %scratch%%board%
"%here%bin\candles%edition%.exe" candles.cfg
set "result=%errorlevel%"
echo.
echo === BDAY.TXT
if exist BDAY.TXT type BDAY.TXT
popd
rd /s /q "%scratch%"
exit /b %result%
