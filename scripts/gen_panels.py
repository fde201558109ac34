#!/usr/bin/env python3
# Writes ui/launchexe.uir and ui/history.uir (run from the top of the tree).
# The panel files are the source the program loads; this script keeps their
# layout arithmetic (rows, columns, shared colours) in one readable place.
import json
DEG="\u00b0"
def c(id,const,kind,top,left,w=None,h=None,**kw):
    d={"id":id,"constant":const,"kind":kind,"top":top,"left":left}
    if w is not None: d["width"]=w
    if h is not None: d["height"]=h
    d.update(kw); return d
FG="#E6EDF3"; DIM="#8B98A5"; BG="#1B222B"; BOX="#26303B"
ramp_c=[{"value":0,"color":"#00CCFF"},{"value":100,"color":"#C0C0C0"}]
main_controls=[
 c(41,"MAIN_DECOR_GAUGES","decoration",32,10,520,282,shape="box",backColor=BOX),
 c(47,"MAIN_DECOR_SETPOINT","decoration",32,540,260,282,shape="box",backColor=BOX),
 c(48,"MAIN_DECOR_CHART","decoration",32,810,280,282,shape="box",backColor=BOX),
 c(30,"MAIN_SV_LABEL","text",40,20,240,18,label="SET VALUE",textColor=DIM,bold=True,align="center"),
 c(31,"MAIN_PV_LABEL","text",40,280,240,18,label="PROCESS VALUE",textColor=DIM,bold=True,align="center"),
 c(16,"MAIN_SV_GAUGE","gauge",60,30,220,190,dataType="float",value=0.0,min=-10,max=125,precision=0,mode="indicator",colorRamp=ramp_c,hiColor="#FF0000",textColor=FG,label="SV"),
 c(17,"MAIN_PV_GAUGE","gauge",60,290,220,190,dataType="float",value=0.0,min=-10,max=125,precision=0,mode="indicator",colorRamp=ramp_c,hiColor="#FF0000",textColor=FG,label="PV"),
 c(21,"MAIN_SV_DISPLAY","numeric",252,70,130,36,dataType="float",value=0.0,min=-10,max=125,precision=1,mode="indicator",pointSize=18,bold=True,textColor="#7FDBFF",backColor="#0D1117",align="right"),
 c(38,"MAIN_UNIT_TEXT_1","text",258,206,30,26,label="C",textColor=FG,pointSize=16,bold=True),
 c(19,"MAIN_PV_DISPLAY","numeric",252,330,130,36,dataType="float",value=0.0,min=-10,max=125,precision=1,mode="indicator",rangeCheck=False,pointSize=18,bold=True,textColor="#FFB86C",backColor="#0D1117",align="right"),
 c(40,"MAIN_UNIT_TEXT_2","text",258,466,30,26,label="C",textColor=FG,pointSize=16,bold=True),
 c(27,"MAIN_CELSIUS_DECOR","text",292,20,500,18,label="Scale -10 "+DEG+"C to 125 "+DEG+"C",textColor=DIM,align="center"),
 c(28,"MAIN_FAHRENHEIT_DECOR","text",292,20,500,18,label="Scale 14 "+DEG+"F to 257 "+DEG+"F",textColor=DIM,align="center",visible=False),
 c(33,"MAIN_SETPOINT_LABEL","text",40,550,240,18,label="SETPOINT",textColor=DIM,bold=True,align="center"),
 c(29,"MAIN_KNOB","knob",60,580,180,165,dataType="float",value=25.0,min=-10,max=125,precision=1,increment=0.5,colorRamp=ramp_c,hiColor="#FF0000",textColor=FG,callback="ChangeKnob",dimmed=True),
 c(34,"MAIN_FINE_DOWN","command",234,556,40,34,label="\u25bc",callback="DnArrowFineTune",dimmed=True,pointSize=12),
 c(22,"MAIN_SETPOINT","numeric",234,602,112,34,dataType="float",value=25.0,min=-10,max=125,precision=1,increment=0.1,mode="hot",pointSize=15,bold=True,dimmed=True,align="right",callback="ChangeKnob"),
 c(35,"MAIN_FINE_UP","command",234,720,40,34,label="\u25b2",callback="UpArrowFineTune",dimmed=True,pointSize=12),
 c(42,"MAIN_UNIT_TEXT_3","text",240,766,28,26,label="C",textColor=FG,pointSize=15,bold=True),
 c(23,"MAIN_CELSIUS_ONLY_1","command",276,556,56,28,label="20",callback="Presets",dimmed=True),
 c(24,"MAIN_FAHRENHEIT_ONLY_1","command",276,556,56,28,label="68",callback="Presets",dimmed=True,visible=False),
 c(25,"MAIN_CELSIUS_ONLY_2","text",282,620,170,18,label="room temperature ("+DEG+"C)",textColor=DIM),
 c(26,"MAIN_FAHRENHEIT_ONLY_2","text",282,620,170,18,label="room temperature ("+DEG+"F)",textColor=DIM,visible=False),
 c(32,"MAIN_PRESET_TITLE","text",40,820,260,18,label="Preset Setpoints ("+DEG+"C)",textColor=DIM,bold=True,align="center"),
]
labels=["-5","0","10","20","40","50","60","80","100","125"]
for i,cid in enumerate(range(15,5,-1)):
    col=i//5; row=i%5
    main_controls.append(c(cid,"MAIN_PRESET_%d"%cid,"command",62+row*38,822+col*134,126,32,label=labels[i],callback="Presets",dimmed=True,pointSize=11))
main_controls+=[
 c(2,"MAIN_GO","command",258,822,260,48,label="GO",callback="GoCB",labelColor="#008000",buttonColor="#C0C0C0",pointSize=20,bold=True,shortcut="Ctrl+G"),
 c(36,"MAIN_CHART_TITLE","text",322,14,300,18,label="TEMPERATURE CHART",textColor=DIM,bold=True),
 c(20,"MAIN_BLINKER","led",322,250,16,16,dataType="int",value=1,onColor="#FFD43B",offColor="#3A3F44",visible=False,label=""),
 c(60,"MAIN_AT_SETPOINT","text",320,280,470,20,label="",textColor="#E3B341",bold=True),
 c(37,"MAIN_RANGE_WARNING","text",320,760,330,20,label="VALUE OUTSIDE CHART RANGE",textColor="#FF5C5C",bold=True,align="right",visible=False),
 c(18,"MAIN_CHART","stripchart",342,10,1080,296,traces=[{"name":"Process value","color":"#FFB86C"},{"name":"Set value","color":"#7FDBFF"}],pointsPerScreen=61,xDivisions=6,yDivisions=5,xName="10 Seconds/Div (1 Min/Frame)",yName="Process Value ("+DEG+"C)",yMin=0,yMax=100,plotColor="#0D1117",gridColor="#30363D",textColor=FG),
 c(43,"MAIN_SETTINGS","command",648,10,120,30,label="Settings...",callback="SettingsCB"),
 c(44,"MAIN_HISTORY","command",648,138,120,30,label="History...",callback="HistoryButtonCB"),
 c(45,"MAIN_ABOUT","command",648,266,120,30,label="About...",callback="VersionCB"),
 c(61,"MAIN_LINK_STATUS","text",655,400,470,18,label="COM1  \u2014  not open",textColor=DIM),
 c(39,"MAIN_LED_LABEL","text",654,880,90,18,label="panel on",textColor=DIM,align="right"),
 c(4,"MAIN_LED","led",655,978,16,16,dataType="int",value=1,onColor="#3FB950",offColor="#3A3F44",callback="LedPro12CB"),
 c(46,"MAIN_QUIT","command",648,1000,90,30,label="Quit",callback="QuitCB"),
 c(5,"MAIN_TIMER","timer",0,0,callback="AppTimer",interval=0.5,enabled=False),
]
menubar=[
 {"id":1,"constant":"MAINMENU_FILE","label":"&File","items":[
   {"id":2,"constant":"MAINMENU_FILE_SETTINGS","label":"&Settings...","callback":"MenuMsp430","shortcut":"Ctrl+,"},
   {"id":3,"constant":"MAINMENU_MAINTENANCE","label":"&Maintenance...","callback":"MenuEnableDebug"},
   {"separator":True},
   {"id":10,"constant":"MAINMENU_FILE_EXPORT_PNG","label":"Export Chart as &PNG...","callback":"MenuExportChartPng"},
   {"id":11,"constant":"MAINMENU_FILE_EXPORT_PDF","label":"Export Chart as P&DF...","callback":"MenuExportChartPdf"},
   {"id":12,"constant":"MAINMENU_FILE_EXPORT_CSV","label":"Export Chart Data as &CSV...","callback":"MenuExportChartCsv"},
   {"id":13,"constant":"MAINMENU_FILE_RUNS_FOLDER","label":"Open &Runs Folder","callback":"MenuOpenRunsFolder"},
   {"separator":True},
   {"id":4,"constant":"MAINMENU_FILE_QUIT","label":"&Quit","callback":"MenuQuit","shortcut":"Ctrl+Q"}]},
 {"id":5,"constant":"MAINMENU_VIEW","label":"&View","items":[
   {"id":6,"constant":"MAINMENU_VIEW_HISTORY","label":"&History Viewer","callback":"MenuViewHistory","shortcut":"Ctrl+H"}]},
 {"id":7,"constant":"MAINMENU_HELP","label":"&Help","items":[
   {"id":8,"constant":"MAINMENU_HELP_CONTENTS","label":"&Contents","callback":"DisplayHelpTopics","shortcut":"F1"},
   {"id":9,"constant":"MAINMENU_HELP_ABOUT","label":"&About RX7300 Programmer","callback":"MenuAbout"}]},
]
main={"number":6,"constant":"MAIN","title":"RX7300 Hot/Cold Block Programmer","top":60,"left":60,"height":690,"width":1100,
 "backColor":BG,"sizable":True,"canMinimize":True,"canMaximize":True,"titleBar":True,"frame":"outlined","closeControl":46,
 "menuBar":menubar,"controls":main_controls}
about={"number":1,"constant":"ABOUT","title":"About","top":-2147483648,"left":-2147483648,"height":280,"width":380,"backColor":"#F4F6F8",
 "sizable":False,"canMinimize":False,"canMaximize":False,"titleBar":True,"closeControl":2,"controls":[
 c(9,"ABOUT_LOGO","text",18,0,380,36,label="RX7300",pointSize=22,bold=True,align="center",textColor="#1F6FEB"),
 c(8,"ABOUT_NOTICE","text",70,20,340,18,label="Front panel for the RX7300 hot/cold block",align="center"),
 c(3,"ABOUT_PRODUCT","text",100,20,340,18,label="",align="center",bold=True),
 c(7,"ABOUT_CONTROLLER","text",130,20,340,18,label="",align="center"),
 c(6,"ABOUT_VERSION","text",160,20,340,18,label="",align="center"),
 c(5,"ABOUT_CREDITS","text",190,20,340,18,label="Free software under the GNU GPL, version 3 or later",align="center",textColor="#57606A"),
 c(4,"ABOUT_HIDDEN","text",215,20,340,16,label="internal build information",align="center"),
 c(2,"ABOUT_OK","command",236,150,80,30,label="OK",callback="OkAbout"),
]}
intro={"number":3,"constant":"INTRO","title":"RX7300 Programmer","top":-2147483648,"left":-2147483648,"height":380,"width":600,"backColor":"#0D1117",
 "sizable":False,"canMinimize":False,"canMaximize":False,"titleBar":False,"frame":"raised","controls":[
 c(2,"INTRO_ANIMATION","picturering",20,60,480,270,pictures=["intro/frame%02d.png"%i for i in range(32)]),
 c(3,"INTRO_TITLE","text",298,0,600,40,label="RX7300 Programmer",pointSize=22,bold=True,align="center",textColor="#E6EDF3"),
 c(4,"INTRO_SUBTITLE","text",340,0,600,22,label="Hot/Cold Block Programmer  \u2022  version 1.04  \u2022  getting ready...",align="center",textColor="#8B98A5"),
]}
status={"number":4,"constant":"STATUS","title":"","top":0,"left":0,"height":75,"width":300,"backColor":"#FFF8C5",
 "sizable":False,"canMinimize":False,"canMaximize":False,"titleBar":False,"frame":"raised","controls":[
 c(2,"STATUS_TEXT","text",25,10,280,22,label="",pointSize=12,bold=True,textColor="#24292F",align="center"),
]}
ring_ports=[{"label":"COM%d"%i,"value":i} for i in range(1,17)]
setup={"number":5,"constant":"MSPPANEL","title":"Settings","top":-2147483648,"left":-2147483648,"height":494,"width":900,"backColor":"#F4F6F8",
 "sizable":False,"canMinimize":False,"canMaximize":False,"titleBar":True,"closeControl":3,"controls":[
 c(11,"SETUP_GROUP_LINK","text",12,20,200,18,label="Controller link",bold=True),
 c(9,"SETUP_COM_PORT","ring",58,20,430,26,label="Serial port",dataType="uchar",value=1,items=ring_ports,callback="AdcComSelect"),
 c(10,"SETUP_PORT_INFO","text",88,20,430,18,label="",textColor="#57606A"),
 c(40,"SETUP_PORT_LIST","listbox",58,470,410,370,label="Devices present (pick the one for the selected port)",callback="PortListCB",backColor="#FFFFFF",textColor="#24292F"),
 c(7,"SETUP_UNIT","ring",134,20,200,26,label="Temperature unit",dataType="uchar",value=1,items=[{"label":"Celsius","value":1},{"label":"Fahrenheit","value":0}]),
 c(8,"SETUP_DECIMAL","ring",134,250,200,26,label="Display precision",dataType="int",value=1,items=[{"label":"0.1 degree","value":1},{"label":"1 degree","value":0}]),
 c(12,"SETUP_GROUP_CHART","text",174,20,200,18,label="Chart",bold=True),
 c(6,"SETUP_CHART_TIME","ring",216,20,430,26,label="Time base",dataType="ushort",value=1,items=[{"label":"10 Seconds/Div (1 Min/Frame)","value":1},{"label":"1 Minute/Div (10 Min/Frame)","value":10},{"label":"10 Minutes/Div (1 Hour/Frame)","value":60}]),
 c(24,"SETUP_AUTOSCALE","checkbox",250,20,200,22,label="Automatic range",dataType="int",value=1,callback="AutoScaleCheck"),
 c(29,"SETUP_LOWER","numeric",298,20,120,26,label="Lower limit",dataType="float",value=0.0,min=-100,max=500,precision=1,mode="hot",dimmed=True,callback="ChartLowerVal"),
 c(28,"SETUP_UPPER","numeric",298,250,120,26,label="Upper limit",dataType="float",value=100.0,min=-100,max=500,precision=1,mode="hot",dimmed=True,callback="ChartUpperVal"),
 c(13,"SETUP_GROUP_START","text",338,20,200,18,label="Program",bold=True),
 c(23,"SETUP_SOUND","checkbox",362,20,250,22,label="Sound",dataType="int",value=1),
 c(26,"SETUP_HISTORY","checkbox",386,20,250,22,label="Show the history viewer",dataType="int",value=0),
 c(25,"SETUP_MAXIMIZE","checkbox",410,20,280,22,label="Start maximized (next start)",dataType="int",value=0),
 c(43,"SETUP_GROUP_SETPOINT","text",338,250,200,18,label="At setpoint",bold=True),
 c(44,"SETUP_BAND","numeric",380,250,90,26,label="Band \u00b1 ("+DEG+"C)",dataType="float",value=0.5,min=0.05,max=18,precision=2,increment=0.1,mode="hot"),
 c(45,"SETUP_HOLD","numeric",380,350,100,26,label="Hold time (s)",dataType="int",value=30,min=0,max=3600,increment=5,mode="hot"),
 c(4,"SETUP_HELP","command",452,20,80,28,label="Help",callback="CentralHelp"),
 c(2,"SETUP_OK","command",452,270,86,28,label="OK",callback="MSP430OkCB"),
 c(3,"SETUP_CANCEL","command",452,366,86,28,label="Cancel",callback="MSP430Cancel"),
]}
passp={"number":7,"constant":"PASS","title":"Maintenance","top":-2147483648,"left":-2147483648,"height":150,"width":320,"backColor":"#F4F6F8",
 "sizable":False,"canMinimize":False,"canMaximize":False,"titleBar":True,"closeControl":4,"controls":[
 c(5,"PASS_PROMPT","text",16,20,280,18,label="Enter the maintenance password:"),
 c(2,"PASS_PASSWORD","string",44,20,280,28,dataType="string",value="",maxLength=6),
 c(3,"PASS_OK","command",100,124,86,30,label="OK",callback="PassOkCB"),
 c(4,"PASS_CANCEL","command",100,214,86,30,label="Cancel",callback="PassCancelCB"),
]}
json.dump({"panels":[about,intro,status,setup,main,passp]},open("ui/launchexe.uir","w"),indent=1,ensure_ascii=False)
LB="#0D1117"
hist={"number":1,"constant":"HISTPANEL","title":"History Viewer","top":35,"left":35,"height":500,"width":780,"backColor":"#1B222B",
 "sizable":False,"canMinimize":True,"canMaximize":False,"titleBar":True,"closeControl":11,"controls":[
 c(6,"HIST_DONE_LED","led",12,16,16,16,dataType="int",value=0,onColor="#3FB950",offColor="#30363D"),
 c(17,"HIST_DONE_LABEL","text",12,38,60,18,label="Done",textColor="#E6EDF3"),
 c(5,"HIST_INFO_LED","led",12,106,16,16,dataType="int",value=0,onColor="#E3B341",offColor="#30363D"),
 c(16,"HIST_INFO_LABEL","text",12,128,60,18,label="Info",textColor="#E6EDF3"),
 c(3,"HIST_WARN_LED","led",12,196,16,16,dataType="int",value=0,onColor="#DB61A2",offColor="#30363D"),
 c(14,"HIST_WARN_LABEL","text",12,218,80,18,label="Warning",textColor="#E6EDF3"),
 c(4,"HIST_ERR_LED","led",12,306,16,16,dataType="int",value=0,onColor="#F85149",offColor="#30363D"),
 c(15,"HIST_ERR_LABEL","text",12,328,60,18,label="Error",textColor="#E6EDF3"),
 c(2,"HIST_LIST","listbox",40,10,760,408,callback="MsgBoxEvents",backColor=LB,textColor="#8B98A5",font="Monospace",pointSize=10),
 c(8,"HIST_DEBUG","command",460,10,130,30,label="Maintenance",callback="BrowseCB",dimmed=True),
 c(13,"HIST_FIND","command",460,460,100,30,label="Find...",callback="FindInHistory"),
 c(12,"HIST_ERASE","command",460,570,100,30,label="Erase",callback="EraseHistory"),
 c(11,"HIST_HIDE","command",460,680,90,30,label="Hide",callback="HideHistory"),
 c(10,"HIST_TIMER","timer",0,0,callback="StatusCenterTimer",interval=0.5,enabled=True),
]}
json.dump({"panels":[hist]},open("ui/history.uir","w"),indent=1,ensure_ascii=False)
