// Demo project script: small helpers called from the forms.

// The unpaid orders under the list, as the database counts them.
procedure ShowUnpaid;
var Count, Total: Variant;
begin
  Count := SQLExecute('SELECT count(*) FROM orders WHERE paid = 0');
  Total := SQLExecute('SELECT total(amount) FROM orders WHERE paid = 0');
  frmMain.lblUnpaid.Caption := 'Unpaid: ' + VarToStr(Count) + ' orders, '
    + FormatFloat('0.00', Total) + ' EUR';
end;

procedure frmMainShow(Sender: TObject);
begin
  // the invoice exports are written as Invoice.pdf, Invoice.rtf, ...
  frmMain.btnInvPdf.dbReportResultFile := 'Invoice';
  frmMain.btnInvWord.dbReportResultFile := 'Invoice';
  frmMain.btnInvExcel.dbReportResultFile := 'Invoice';
  frmMain.btnInvHtml.dbReportResultFile := 'Invoice';
  frmMain.btnInvOdt.dbReportResultFile := 'Invoice';
  frmMain.btnInvOds.dbReportResultFile := 'Invoice';
  ShowUnpaid;
end;

// A calculated column shows its value as the database gives it; the total
// with tax is money, so it gets two decimals.
procedure OrdersChanged(Sender: TObject);
var i: Integer;
begin
  for i := 0 to frmMain.gridOrders.Columns.Count - 1 do
    if frmMain.gridOrders.Columns[i].FieldName = 'total_with_tax' then
      frmMain.gridOrders.Columns[i].FormatMask := '0.00';
  ShowUnpaid;
end;

// An order needs a customer: with none yet, the customer form comes first,
// and closing it without saving leaves the new order unopened.
procedure BeforeNewOrder(Sender: TObject; var Cancel: Boolean);
begin
  if SQLExecute('SELECT count(*) FROM customers') = 0 then
    Cancel := NewRecord(frmCustomer) < 0;
end;

// The orders as a PDF file the user names: the demo's order list report
// over a query of the script's own, through the main window's PDF filter.
procedure ExportOrders(Sender: TObject; var Cancel: Boolean);
var Dialog: TSaveDialog;
    Orders: TDataSet;
    Data: TfrxDBDataset;
    Pdf: TfrxPDFExport;
begin
  Dialog := TSaveDialog.Create(nil);
  try
    Dialog.Title := 'Export the orders';
    Dialog.Filter := 'PDF files (*.pdf)|*.pdf';
    Dialog.DefaultExt := 'pdf';
    Dialog.FileName := 'Orders.pdf';
    if not Dialog.Execute then Exit;
    // the report files lie beside the project's settings
    if not frmMain.frxReport.LoadFromFile(ExtractFilePath(Application.SettingsFile) + 'Report/Orders.fr3') then
    begin
      ShowMessage('The order list report is missing.');
      Exit;
    end;
    SQLQuery('SELECT orders.record_count AS no, customers.name AS customer, products.title AS product, '
      + 'printf(''%.2f'', orders.amount) AS amount, CASE orders.paid WHEN 1 THEN ''yes'' ELSE ''no'' END AS paid '
      + 'FROM orders LEFT OUTER JOIN customers ON orders.id_customers = customers.id '
      + 'LEFT OUTER JOIN products ON orders.id_products = products.id ORDER BY orders.record_count', Orders);
    Data := TfrxDBDataset.Create(nil);
    try
      Data.UserName := 'Orders';
      Data.DataSet := Orders;
      frmMain.frxReport.DataSets.Clear;
      frmMain.frxReport.DataSets.Add(Data);
      Pdf := frmMain.frxPDFExport1;
      Pdf.ShowDialog := False;
      Pdf.OpenAfterExport := False;
      Pdf.FileName := Dialog.FileName;
      if frmMain.frxReport.PrepareReport and frmMain.frxReport.Export(Pdf) then
        ShowMessage('The orders are in ' + Dialog.FileName + '.')
      else
        ShowMessage('The orders could not be written to ' + Dialog.FileName + '.');
    finally
      frmMain.frxReport.DataSets.Clear;
      Data.Free;
      Orders.Free;
    end;
  finally
    Dialog.Free;
  end;
end;

function OnSQLException(Sender: Integer; Msg, SQL: string): Boolean;
begin
  Result := False;
end;

begin
end.
