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
  ShowUnpaid;
end;

procedure OrdersChanged(Sender: TObject);
begin
  ShowUnpaid;
end;

// An order needs a customer: with none yet, the customer form comes first,
// and closing it without saving leaves the new order unopened.
procedure BeforeNewOrder(Sender: TObject; var Cancel: Boolean);
begin
  if SQLExecute('SELECT count(*) FROM customers') = 0 then
    Cancel := NewRecord(frmCustomer) < 0;
end;

function OnSQLException(Sender: Integer; Msg, SQL: string): Boolean;
begin
  Result := False;
end;

begin
end.
